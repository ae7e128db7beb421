// What every web-mail page shares: the module-wide state, the window
// messages the pages send each other, and the page base.
//
// Messages go synchronously to a window (both parameters 0, no result); a
// window that does not handle one ignores it, so a page may send several
// to its parent without knowing what the parent is. The file choosers are
// seams: the pages ask through them, tests answer without a dialog.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/qt/dialog_units.h"
#include "webmail/mail_store.h"

namespace brastel {

enum : uint32_t {
  UM_RELOAD_COLLECT = 0x464,
  UM_RELOAD_SEND = 0x465,
  UM_RELOAD_DRAFT = 0x466,
  UM_RELOAD_GARMAIL = 0x467,
  UM_RELOAD_DELETEBOX = 0x468,
  UM_RESTORE_COLLECTLETTER = 0x46A,
  UM_RESTORE_SENDLETTER = 0x7F3,
  UM_RESTORE_DELETELETTER = 0x811,
  UM_REFRESH_COUNTS = 0x46E,
};

// Module-wide state (one set per process).
struct ModuleState {
  std::string webFolder;       // ends with "\" once GetName ran
  std::string resourceFolder;  // same value; attachments under "resource\"
  bool loggedIn = false;
  // The authoring page (命题箱) rewrites what the mail grader marks, so it
  // is offered only when the hosting program asks for it; never in an exam.
  bool authoring = false;
  webmail::CMailStore mailStore;
  int selectAllState = 0;  // the select-all buttons of every folder page
  int hotRow = 0;          // the row last under the mouse, every list
  // The file choosers: a path ("" when cancelled). GBK texts.
  std::function<std::string()> chooseOpenFile;
  std::function<std::string(const std::string& defaultName)> chooseSaveFile;
};
ModuleState& Module();
// Back to the state at module load (tests).
void ResetModule();
// theWebFolder + "MailboxManger.xml".
std::string MailboxFile();
// Loads the mailbox file into a page's store. When it cannot be read the
// store is left empty, so that every page shows the same nothing; a
// damaged file (not a missing one, which reads as an empty mailbox) is
// told to the candidate when `tell`.
webmail::MailboxLoad LoadMailbox(webmail::CMailStore& store, bool tell);
// theResourceFolder + "resource\" + id + "\"; none for an id that is not
// all digits (ids come from the mailbox file).
std::optional<std::string> ResourceDir(const std::string& id);

// A page window: white, swallows key presses so Enter and Esc close
// nothing, and handles the messages it knows.
class CMailPage : public QWidget {
 public:
  explicit CMailPage(QWidget* parent);
  virtual void OnMailMessage(uint32_t) {}

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// The page area of the main page: every page is 690 x 550 pixels.
inline constexpr int kPageWidth = 690, kPageHeight = 550;

// The dialog units of a page template ("宋体", 10 point) that is
// templateHeight units tall. Where this machine's font makes the units
// taller than the page area allows, they shrink so that the template's
// bottom row stays on the page; the width keeps the font's units.
platform::ui::DialogBaseUnits PageUnits(int templateHeight);
// A control's place on such a template, in pixels.
QRect PageRect(const QRect& dlu, int templateHeight);

// Sends the message to the window when it is a page; nothing otherwise.
void SendMailMessage(QWidget* window, uint32_t id);

// Shows a child page at (x, y, w, h) of its parent, raised.
void ShowPageAt(QWidget* page, int x, int y, int w, int h);

}  // namespace brastel
