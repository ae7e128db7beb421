/*
 * Passes reported text to one replaceable watcher shared by the whole process, and shows other
 * text in a message box.
 */
#include "graders/imageeditor/psd_messages.h"

#include <utility>

#include "platform/ui/ui.h"

namespace lumbrel {

namespace {
MessageWatcher& Watcher() {
  static MessageWatcher watcher;
  return watcher;
}
}  // namespace

void ReportMessageText(std::string_view text) {
  // Calling an empty std::function would throw, so no watcher means no action.
  if (Watcher()) Watcher()(text);
}

void ShowMessage(std::string_view text) { platform::ui::MessageBox(text, "", platform::ui::MB_OK); }

MessageWatcher WatchReportedMessages(MessageWatcher watcher) { return std::exchange(Watcher(), std::move(watcher)); }

}  // namespace lumbrel
