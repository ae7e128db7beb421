// CRichEditorWnd: the window inside the Feltran control. From top to bottom
// the formatting toolbar (28 pixels), the ruler (26 pixels) and the edit
// (a QTextEdit in the rich-edit role) fill it. It applies the toolbar's
// commands to the selection, marks gaps from the right-click menu of a
// read-only editor, drags tab stops on the ruler, and carries out the text
// operations of the control's methods. Texts crossing its interface are
// GBK; RTF is read and written by the editor's own RTF code.
//
// Before Create the window exists as flags only: ShowToolbar, ShowRuler and
// SetReadOnly store theirs and Create applies them.
#pragma once

#include <QTextEdit>
#include <QWidget>

#include <string>
#include <string_view>
#include <vector>

#include "controls/feltran/ruler_math.h"

class QMenu;

namespace feltran {

class CEditorRuler;
class CFormatToolBar;

// The edit: takes every key and reports every mouse message to the editor.
class CEditorRichEdit : public QTextEdit {
 public:
  static constexpr int kId = 12;
  explicit CEditorRichEdit(QWidget* parent);
};

class CRichEditorWnd : public QWidget {
 public:
  enum Command {
    kCmdFont = 20, kCmdTextColor = 21, kCmdBold = 22, kCmdItalic = 23, kCmdUnderline = 24,
    kCmdAlignLeft = 25, kCmdAlignCenter = 26, kCmdAlignRight = 27, kCmdIndent = 28, kCmdOutdent = 29,
    kCmdBullets = 30, kCmdInsertPicture = 36, kCmdInsertObject = 37, kCmdInsertEquation = 38,
    kCmdInsertTable = 39, kCmdUndo = 40, kCmdRedo = 41, kCmdSuperscript = 42, kCmdSubscript = 43,
    kCmdInsertPaintPicture = 44, kCmdMark = 32801, kCmdUnmark = 32802,
  };

  explicit CRichEditorWnd(QWidget* parent = nullptr);

  // Creates the three children on the rectangle; false when one fails.
  bool CreateEditor(const QRect& rect);
  bool created() const { return edit_ != nullptr; }

  void ShowToolbar(bool show);
  void ShowRuler(bool show);
  void SetReadOnly(bool readOnly);
  bool GetReadOnly() const { return readOnly_; }

  // Text operations of the control's methods.
  std::string GetRtfText() const;
  void SetRtfText(std::string_view rtf);
  std::string GetPlainText() const;  // paragraphs end with "\r\n"
  void SetPlainText(std::string_view text);
  void ReplaceSelection(std::string_view text);
  void SelectRange(int start, int end);
  int FindMark(std::string_view text);
  std::string GetSelectedText();
  int CountBlanks() const;
  static std::string MergeRtf(std::string_view drtf, std::string_view srtf);
  void SetBackground(const QColor& colour);
  void ClearText();

  // Commands (toolbar buttons, menu) by number.
  void OnCommand(int command);
  void CmdFont();
  void CmdTextColor();
  void CmdBold() { ToggleEffect(kCmdBold); }
  void CmdItalic() { ToggleEffect(kCmdItalic); }
  void CmdUnderline() { ToggleEffect(kCmdUnderline); }
  void CmdAlign(int command);
  void CmdIndent();
  void CmdOutdent();
  void CmdBullets();
  void CmdSuperscript() { ScriptToggle(kCmdSuperscript); }
  void CmdSubscript() { ScriptToggle(kCmdSubscript); }
  void CmdUndo();
  void CmdRedo();
  void MarkSelection();
  void UnmarkSelection();
  // Pictures, objects, tables and RTF files.
  void CmdInsertPicture();
  void CmdInsertObject();
  void CmdInsertPaintPicture();
  void CmdInsertEquation();
  void InsertObjectByProgId(std::string_view progId);
  void CmdInsertTable();
  bool SaveRtfFile(std::string& fileName);
  bool LoadRtfFile(std::string& fileName);
  // Inserts a picture file at the selection (after the file dialog).
  bool InsertPictureFile(std::string_view fileName);

  // The toolbar's messages.
  void SetFontSize(int points);
  void SetFontColour(const QColor& colour);
  // The ruler's messages.
  void OnRulerTrack(int action, QPoint position);
  int HorizontalScroll() const;

  void UpdateToolbarButtons();
  void RefreshTabStops();
  void Layout(int width, int height);

  CEditorRichEdit* edit() const { return edit_; }
  CFormatToolBar* toolbar() const { return toolbar_; }
  CEditorRuler* ruler() const { return ruler_; }
  const ruler::TabDrag& drag() const { return drag_; }
  int margin() const { return margin_; }
  const std::vector<int>& tabStopsPixels() const { return tabs_; }
  // The paragraph's tab stops in twips (32 of them for a new paragraph).
  std::vector<int> ParagraphTabsTwips() const;
  // The right-click menu shown last (for tests; null before any).
  QMenu* lastMenu() const { return lastMenu_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ToggleEffect(int command);
  void ScriptToggle(int command);
  void MergeFormat(const QTextCharFormat& format);
  void SetTabStops(const std::vector<int>& twips);
  void UpdateEditRect();
  void ApplyDefaults();
  void ShowMarkMenu(QPoint globalPosition);
  void FocusEdit();

  int guideX_ = 0;
  std::vector<int> tabs_;  // pixels
  int margin_ = 0;
  int pixelsPerInch_ = 96;
  ruler::TabDrag drag_;
  bool toolbarShown_ = true, rulerShown_ = true, readOnly_ = false;
  CEditorRichEdit* edit_ = nullptr;
  CFormatToolBar* toolbar_ = nullptr;
  CEditorRuler* ruler_ = nullptr;
  QWidget* guide_ = nullptr;
  QMenu* lastMenu_ = nullptr;
};

}  // namespace feltran
