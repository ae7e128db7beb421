// Where the image-editor grader's messages go.
//
// ReportMessageText is the empty hook that the grader's classes hand most
// of their messages to: nothing is shown and nothing is kept. A test may
// watch the hook. ShowMessage is for the few messages that are shown (scope
// errors of document, layer and record commands): a message box with the
// text alone, which the host's message sink records when nobody is there.
#pragma once

#include <functional>
#include <string_view>

namespace lumbrel {

void ReportMessageText(std::string_view text);
void ShowMessage(std::string_view text);

// Tests: a watcher of the hook (nullptr: none). Returns the previous one.
using MessageWatcher = std::function<void(std::string_view)>;
MessageWatcher WatchReportedMessages(MessageWatcher watcher);

}  // namespace lumbrel
