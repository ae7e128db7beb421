// The control host: controls created by class identifier.
//
// HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32 of the registry store names
// the control's module; the host loads that module by its file name from the
// program folder (the module layer's rule) and asks its DllGetClassObject for
// the class's factory. Controls are created on the UI thread as children of
// parent.
#pragma once

#include <string>
#include <string_view>

#include <QLoggingCategory>

#include "platform/controlhost/com_result.h"
#include "platform/controlhost/hosted_control.h"

class QWidget;

namespace platform::com {

// "velmora.controlhost": why a control could not be created.
Q_DECLARE_LOGGING_CATEGORY(lcControlHost)

// Creates the control; *control receives it (a child of parent) or nullptr.
// REGDB_E_CLASSNOTREG when the class (or its module entry) is not
// registered, CO_E_CLASSSTRING for a text that is no class identifier, the
// module's own code when it refuses the class, E_FAIL when the module
// cannot be loaded or its factory gives nothing.
HRESULT TryCreateControl(std::string_view clsid, QWidget* parent, HostedControl** control);

// As a dialog does it: never null. A control that cannot be created leaves
// an empty placeholder widget (no members, so every call is "not handled")
// and a warning line in the log.
HostedControl* CreateControl(std::string_view clsid, QWidget* parent);

// The class identifier registered for a ProgID (the CLSID key below the
// ProgID's key in HKEY_CLASSES_ROOT), "" when none.
std::string ClsidOfProgId(std::string_view progId);

}  // namespace platform::com
