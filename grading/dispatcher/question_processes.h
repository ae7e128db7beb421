// The question applications that a marking ends (by executable name, this
// user's processes only).
#pragma once

namespace quillon {

class CMarkDispatcher;

// Ends the whole list at once, without the short waits of
// CMarkDispatcher::KillQuestionProcesses.
void KillQuestionProcessesAtStart(CMarkDispatcher& dispatcher);

}  // namespace quillon
