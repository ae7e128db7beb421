/*
 * Creates or holds one hosted control and carries the wrappers' calls to it. The call helpers go
 * through InvokeHelper, which sets the last status each time, and then reduce its optional result
 * to nothing, a number or a bool. A result that cannot be converted replaces the status with the
 * conversion's error code.
 */
#include "client/examscreen/controls/control_wnd.h"

#include "platform/automation/error.h"
#include "platform/controlhost/control_host.h"

namespace velmora::examscreen {

namespace com = platform::com;

bool CControlWnd::Create(const QRect& rect, QWidget* parent, int id) {
  HostedControl* control = com::CreateControl(GetClsid(), parent);
  control->setGeometry(rect);
  control->setProperty("dlgCtrlID", id);
  control->show();
  // The guarded pointer turns null when the control is destroyed, for example with its parent;
  // InvokeHelper then reports E_POINTER.
  m_control = control;
  return !control->IsPlaceholder();
}

std::optional<Variant> CControlWnd::InvokeHelper(DispId id, std::vector<Variant>& args) {
  if (!m_control) {
    m_lastStatus = com::E_POINTER;
    return std::nullopt;
  }
  std::optional<Variant> result = m_control->invoke(id, args);
  if (!result) {
    m_lastStatus = platform::automation::kErrorMemberNotFound;
    return std::nullopt;
  }
  // The control's own failure arrives as a value of kind error, not as a missing result, so its
  // code is unpacked here.
  if (result->type() == platform::automation::VariantType::kError) {
    m_lastStatus = result->ErrorCode();
    return std::nullopt;
  }
  m_lastStatus = com::S_OK;
  return result;
}

void CControlWnd::Call(DispId id, std::vector<Variant>&& args) { InvokeHelper(id, args); }

int32_t CControlWnd::CallLong(DispId id, std::vector<Variant>& args) {
  std::optional<Variant> result = InvokeHelper(id, args);
  if (!result) return 0;
  try {
    return result->ToInt32();
  } catch (const platform::automation::Error& error) {
    m_lastStatus = error.code();
    return 0;
  }
}

int16_t CControlWnd::CallShort(DispId id, std::vector<Variant>& args) {
  // Keeps the low 16 bits of the answer: 65537 would come back as 1.
  return static_cast<int16_t>(CallLong(id, args));
}

bool CControlWnd::CallBool(DispId id, std::vector<Variant>& args) {
  std::optional<Variant> result = InvokeHelper(id, args);
  if (!result) return false;
  try {
    return result->ToBool();
  } catch (const platform::automation::Error& error) {
    m_lastStatus = error.code();
    return false;
  }
}

void CControlWnd::TakeText(const std::vector<Variant>& args, size_t i, std::string& text) {
  if (i < args.size() && args[i].type() == platform::automation::VariantType::kText) text = args[i].ToText();
}

}  // namespace velmora::examscreen
