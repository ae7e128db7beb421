// The dialog units of the client's templates ("System" 10), shared by its
// dialogs.
#pragma once

#include "platform/qt/dialog_units.h"

namespace client {

const platform::ui::DialogBaseUnits& ClientDialogUnits();

}  // namespace client
