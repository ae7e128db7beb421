/*
 * Works out the base units once, on the first call, and gives every caller the same object.
 */
#include "client/app/client_dialog_units.h"

namespace client {

const platform::ui::DialogBaseUnits& ClientDialogUnits() {
  static const platform::ui::DialogBaseUnits units = platform::ui::BaseUnitsFor("System", 10);
  return units;
}

}  // namespace client
