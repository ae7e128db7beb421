/*
 * Hosts the rich text editor and offers its operations as numbered, named automation methods.
 * AddMembers registers one lambda per method, which takes its arguments from the list, does its
 * work, mostly through the editor, and returns a Variant. A text or file name that goes back to
 * the caller is written into a[0], beside the return value. The lambdas hold a plain pointer to
 * the editor, which is created with the control as its parent.
 */
#include "controls/feltran/feltran_ctrl.h"

#include <QApplication>
#include <QPalette>

#include "controls/feltran/plain_text_file.h"
#include "controls/feltran/rich_editor_wnd.h"
#include "platform/automation/object.h"
#include "platform/ui/ui.h"

namespace feltran {
namespace {

using platform::com::Variant;

// An index past the end counts as null, so callers need no separate size check.
bool IsNullArgument(const std::vector<Variant>& args, size_t i) {
  return i >= args.size() || args[i].IsMissing() || args[i].IsNull() || args[i].IsEmpty();
}

// Turns a left-out argument into an empty string, so InsertTxt without one replaces the selection
// with nothing.
std::string Text(const std::vector<Variant>& args, size_t i) {
  return IsNullArgument(args, i) ? std::string() : args[i].ToText();
}

}  // namespace

// A top byte of 0x80 marks a system colour index: 0x80000005 gives the palette's Base. Other
// values are read with red in the lowest byte: 0x00C08040 gives red 64, green 128, blue 192.
QColor TranslateOleColour(uint32_t ole) {
  if ((ole & 0xFF000000u) == 0x80000000u) {
    // The system colours by their index, from the application's palette.
    const QPalette p = QApplication::palette();
    switch (ole & 0xFF) {
      case 5: return p.color(QPalette::Base);            // window
      case 8: return p.color(QPalette::Text);            // window text
      case 15: return p.color(QPalette::Button);         // button face
      case 18: return p.color(QPalette::ButtonText);
      case 13: return p.color(QPalette::Highlight);
      case 14: return p.color(QPalette::HighlightedText);
      default: return p.color(QPalette::Window);
    }
  }
  return QColor(int(ole & 0xFF), int((ole >> 8) & 0xFF), int((ole >> 16) & 0xFF));
}

CFeltranCtrl::CFeltranCtrl(QWidget* parent) : HostedControl(parent), editor_(new CRichEditorWnd(this)) {
  editor_->CreateEditor(rect());
  editor_->show();
  setFocusProxy(editor_->edit());
  AddMembers();
}

void CFeltranCtrl::resizeEvent(QResizeEvent* event) {
  HostedControl::resizeEvent(event);
  editor_->setGeometry(rect());  // the editor follows the control
}

void CFeltranCtrl::AddMembers() {
  using platform::automation::RequireArgumentCount;
  CRichEditorWnd* e = editor_;
  AddMethod(1, "GetRtf", [e](std::vector<Variant>& a) {
    // 0 means done and 1 no usable argument. The variable passed in must already hold something,
    // since an Empty one is refused.
    if (IsNullArgument(a, 0)) return Variant::Int16(1);
    a[0] = Variant(e->GetRtfText());
    return Variant::Int16(0);
  });
  AddMethod(2, "SetRtf", [e](std::vector<Variant>& a) {
    if (IsNullArgument(a, 0)) return Variant::Int16(1);
    const std::string rtf = a[0].ToText();
    // The empty test comes first because rtf[0] needs a character. A text that does not open with
    // a brace gets 2, and the editor keeps what it had.
    if (rtf.empty() || rtf[0] != '{') return Variant::Int16(2);
    e->SetRtfText(rtf);
    return Variant::Int16(0);
  });
  // Save and Load always ask, whatever name comes in.
  AddMethod(3, "Save", [e](std::vector<Variant>& a) {
    RequireArgumentCount(a, 1, 1);
    std::string name;
    CPlainTextFile file("rtf", "\r\n");
    // On a cancel the && skips the write. The caller needs both results to tell the outcomes
    // apart: false with an empty name is a cancel, false with a name a failed write.
    const bool chosen = file.AskFileName(true, name);
    const bool written = chosen && e->SaveRtfFile(name);
    a[0] = Variant(chosen ? name : std::string());
    return Variant(written);
  });
  AddMethod(4, "Load", [e](std::vector<Variant>& a) {
    RequireArgumentCount(a, 1, 1);
    std::string name;
    CPlainTextFile file("rtf", "\r\n");
    const bool chosen = file.AskFileName(false, name);
    const bool read = chosen && e->LoadRtfFile(name);
    a[0] = Variant(chosen ? name : std::string());
    return Variant(read);
  });
  AddMethod(5, "AppendRtf", [](std::vector<Variant>& a) {
    RequireArgumentCount(a, 2, 2);
    // Works on the two texts alone and leaves the editor as it is; both are read before a[0] is
    // overwritten with the result.
    a[0] = Variant(CRichEditorWnd::MergeRtf(Text(a, 0), Text(a, 1)));
    return Variant(true);
  });
  AddMethod(6, "ShowRuler", [e](std::vector<Variant>& a) {
    RequireArgumentCount(a, 1, 1);
    e->ShowRuler(a[0].ToBool());
    return Variant();
  });
  AddMethod(7, "ShowToolbar", [e](std::vector<Variant>& a) {
    RequireArgumentCount(a, 1, 1);
    e->ShowToolbar(a[0].ToBool());
    return Variant();
  });
  AddMethod(8, "InsertPicture", [e](std::vector<Variant>&) {
    e->CmdInsertPicture();
    return Variant();
  });
  AddMethod(9, "InsertObject", [e](std::vector<Variant>& a) {
    const std::string progId = Text(a, 0);
    // Without a program id the call does nothing.
    if (!progId.empty()) e->InsertObjectByProgId(progId);
    return Variant();
  });
  AddMethod(10, "InsertTable", [e](std::vector<Variant>&) {
    e->CmdInsertTable();
    return Variant();
  });
  AddMethod(11, "SetReadOnly", [e](std::vector<Variant>& a) {
    RequireArgumentCount(a, 1, 1);
    e->SetReadOnly(a[0].ToBool());
    return Variant();
  });
  AddMethod(12, "GetReadOnly", [e](std::vector<Variant>&) { return Variant(e->GetReadOnly()); });
  AddMethod(13, "CountBlank", [e](std::vector<Variant>&) { return Variant::Int16(int16_t(e->CountBlanks())); });
  AddMethod(14, "ClearRtf", [e](std::vector<Variant>&) {
    e->ClearText();
    return Variant();
  });
  AddMethod(15, "SetTxt", [e](std::vector<Variant>& a) {
    e->SetPlainText(Text(a, 0));
    return Variant();
  });
  AddMethod(16, "GetTxt", [e](std::vector<Variant>& a) {
    RequireArgumentCount(a, 1, 1);
    a[0] = Variant(e->GetPlainText());
    return Variant();
  });
  AddMethod(17, "SetBkGnd", [e](std::vector<Variant>& a) {
    RequireArgumentCount(a, 1, 1);
    // System colours have the top bit set and so are negative as an Int32, 0x80000005 being
    // -2147483643; the cast restores the bit pattern that TranslateOleColour tests.
    e->SetBackground(TranslateOleColour(uint32_t(a[0].ToInt32())));
    return Variant();
  });
  AddMethod(18, "GetSelTxt", [e](std::vector<Variant>& a) {
    RequireArgumentCount(a, 1, 1);
    a[0] = Variant(e->GetSelectedText());
    return Variant();
  });
  AddMethod(19, "InsertTxt", [e](std::vector<Variant>& a) {
    e->ReplaceSelection(Text(a, 0));
    return Variant();
  });
  AddMethod(20, "SetSel", [e](std::vector<Variant>& a) {
    RequireArgumentCount(a, 2, 2);
    e->SelectRange(a[0].ToInt32(), a[1].ToInt32());
    return Variant();
  });
  AddMethod(21, "FindText", [e](std::vector<Variant>& a) {
    RequireArgumentCount(a, 1, 1);
    return Variant(int32_t(e->FindMark(a[0].ToText())));
  });
  // -552 is the standard OLE dispatch id of an about box.
  AddMethod(-552, "AboutBox", [](std::vector<Variant>&) {
    platform::ui::MessageBox("Feltran Control, Version 1.0", "About Feltran", platform::ui::MB_OK);
    return Variant();
  });
}

}  // namespace feltran
