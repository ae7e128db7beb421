/*
 * Turns a class identifier into a live widget: the text is made canonical, the registry names a
 * module file, that module is loaded, and its class object supplies the factory. Both public
 * creators share one internal path and differ in how they report failure: one returns the code,
 * the other logs the reason and substitutes a placeholder. A ProgID has to be resolved to its
 * class identifier first.
 */
#include "platform/controlhost/control_host.h"

#include <cstdio>

#include "platform/controlhost/clsid.h"
#include "platform/controlhost/control_module.h"
#include "platform/controlhost/module_cache.h"
#include "platform/controlhost/register_server.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"

namespace platform::com {

Q_LOGGING_CATEGORY(lcControlHost, "velmora.controlhost")

namespace reg = platform::registry;

namespace {

std::string Hex(HRESULT hr) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08x", static_cast<unsigned>(hr));
  return code;
}

// Each failure returns with *control null and the reason in *why; *control is set only after the
// factory has delivered.
HRESULT Create(std::string_view clsidText, QWidget* parent, HostedControl** control, std::string* why) {
  *control = nullptr;
  std::optional<std::string> clsid = CanonicalGuid(clsidText);
  if (!clsid) {
    *why = "not a class identifier";
    return CO_E_CLASSSTRING;
  }
  std::string modulePath;
  if (reg::GetString(reg::HKEY_CLASSES_ROOT, "CLSID\\" + *clsid + "\\InprocServer32", "", &modulePath) != reg::kOk ||
      modulePath.empty()) {
    *why = "class not registered";
    return REGDB_E_CLASSNOTREG;
  }
  // Only the file name counts, so the registered folder does not matter. An empty name skips
  // loading and leaves error empty, hence the "not loaded" fallback.
  const std::string name = ModuleNameOfFile(modulePath);
  std::string error;
  module::Library* library = name.empty() ? nullptr : LoadControlModule(name, &error);
  if (!library) {
    *why = "module " + modulePath + " " + (error.empty() ? "not loaded" : error);
    return E_FAIL;
  }
  auto getClassObject = library->Function<DllGetClassObjectFn>("DllGetClassObject");
  if (!getClassObject) {
    *why = "module " + modulePath + " has no DllGetClassObject";
    return REGDB_E_CLASSNOTREG;
  }
  const ClassObject* object = nullptr;
  const HRESULT hr = getClassObject(clsid->c_str(), &object);
  // A success code without a usable factory becomes E_FAIL; passing it on would report success
  // with no control.
  if (!Succeeded(hr) || !object || !object->create) {
    *why = "module " + modulePath + " refused the class (" + Hex(hr) + ")";
    return Succeeded(hr) ? E_FAIL : hr;
  }
  HostedControl* created = object->create(parent);
  if (!created) {
    *why = "the factory of " + modulePath + " gave no control";
    return E_FAIL;
  }
  created->SetClsid(*clsid);
  *control = created;
  return S_OK;
}

}  // namespace

HRESULT TryCreateControl(std::string_view clsid, QWidget* parent, HostedControl** control) {
  // Lets a caller pass null for control, since Create writes through its pointer at once.
  HostedControl* dummy = nullptr;
  std::string why;
  return Create(clsid, parent, control ? control : &dummy, &why);
}

HostedControl* CreateControl(std::string_view clsid, QWidget* parent) {
  HostedControl* control = nullptr;
  std::string why;
  const HRESULT hr = Create(clsid, parent, &control, &why);
  if (control) return control;
  qCWarning(lcControlHost).noquote() << "cannot create control"
                                     << QString::fromStdString(text::GbkToUtf8Lossy(clsid)) << ":"
                                     << QString::fromStdString(text::GbkToUtf8Lossy(why)) << Hex(hr).c_str();
  auto* placeholder = new HostedControl(parent);
  placeholder->SetPlaceholder(true);
  // A malformed identifier is kept as given, so the placeholder still carries what was asked for.
  placeholder->SetClsid(CanonicalGuid(clsid).value_or(std::string(clsid)));
  return placeholder;
}

std::string ClsidOfProgId(std::string_view progId) {
  std::string clsid;
  if (progId.empty() || reg::GetString(reg::HKEY_CLASSES_ROOT, std::string(progId) + "\\CLSID", "", &clsid) != reg::kOk)
    return {};
  // A registered value that is malformed counts as none.
  return CanonicalGuid(clsid).value_or("");
}

}  // namespace platform::com
