// The base of the exam screen's control wrappers: a window that holds one
// hosted control and calls its methods by dispatch id.
//
// A wrapper fixes its control's class identifier and, per method, the
// dispatch id, argument kinds and result kind; it decides nothing. Create
// makes the control through the control host (an unregistered control
// leaves an empty placeholder, as a dialog would); Attach takes one a
// dialog made from its template. A call on a control that lacks the
// method, fails it, or is gone returns the zero of the result kind, and
// GetLastStatus says why (S_OK, DISP_E_MEMBERNOTFOUND, the control's code,
// or E_POINTER without a control). Text references are passed in and
// written back after the call.
#pragma once

#include <QPointer>
#include <QRect>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/controlhost/com_result.h"
#include "platform/controlhost/hosted_control.h"

namespace velmora::examscreen {

using platform::com::DispId;
using platform::com::HostedControl;
using platform::com::Variant;

class CControlWnd {
 public:
  virtual ~CControlWnd() = default;

  // The wrapper's class name ("CFeltran") and its control's identifier.
  virtual const char* GetRuntimeClassName() const = 0;
  virtual const char* GetClsid() const = 0;

  // Creates the control in rect of parent with the dialog control id; false
  // when only a placeholder could be made.
  virtual bool Create(const QRect& rect, QWidget* parent, int id);
  void Attach(HostedControl* control) { m_control = control; }
  HostedControl* GetControl() const { return m_control.data(); }
  platform::com::HRESULT GetLastStatus() const { return m_lastStatus; }

  // Dynamic creation by class name; nullptr for a name no wrapper has.
  static std::unique_ptr<CControlWnd> CreateObject(std::string_view className);

 protected:
  // The result, or nullopt when the call did not succeed.
  std::optional<Variant> InvokeHelper(DispId id, std::vector<Variant>& args);
  void Call(DispId id, std::vector<Variant>&& args = {});
  int16_t CallShort(DispId id, std::vector<Variant>& args);
  int32_t CallLong(DispId id, std::vector<Variant>& args);
  bool CallBool(DispId id, std::vector<Variant>& args);
  // Writes text reference argument i back into text (kept when the control
  // left something that is no text there).
  static void TakeText(const std::vector<Variant>& args, size_t i, std::string& text);

 private:
  QPointer<HostedControl> m_control;
  platform::com::HRESULT m_lastStatus = platform::com::S_OK;
};

}  // namespace velmora::examscreen
