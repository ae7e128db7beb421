// Moving a letter from one folder to another, logged with the pair of
// folder names.
#include "webmail/mail_store.h"
#include "webmail/mailbox_format.h"

namespace webmail {

namespace mb = mailbox;

bool CMailStore::MoveLetter(int source, std::string_view id, std::string_view target) {
  const int to = mb::FolderByDisplay(target);
  // Only the four other folders are targets; the target and the log must
  // exist before the letter leaves its folder.
  if (to == 0 || to == source || !IntoFolder(to) || !IntoBlock(mb::kMoveLog)) return false;
  CLetter taken;
  if (!RemoveLetter(source, id, taken, true)) return false;
  curId = taken.id;
  curItem = taken.item;
  curCollector = taken.collector;
  curContent = taken.content;
  curCC = taken.CC;
  curMCC = taken.MCC;
  curAttachment1 = taken.attachment1;
  curAttachment2 = taken.attachment2;
  curAttachment3 = taken.attachment3;
  curTime = taken.time;
  curSender = taken.sender;
  curRead = taken.read;

  IntoFolder(to);
  while (doc.FindElem()) {
  }
  doc.AddElem(mb::FolderAt(to).letter);
  AppendCurrentLetter();
  return AddMoveLog(std::string(mb::FolderAt(source).display) + mb::kMoveSeparator + std::string(target));
}

bool CMailStore::MoveFromCollectbox(std::string_view id, std::string_view target) {
  return MoveLetter(mb::kInbox, id, target);
}
bool CMailStore::MoveFromDraftbox(std::string_view id, std::string_view target) {
  return MoveLetter(mb::kDrafts, id, target);
}
bool CMailStore::MoveFromSendbox(std::string_view id, std::string_view target) {
  return MoveLetter(mb::kSent, id, target);
}
bool CMailStore::MoveFromDeleteBox(std::string_view id, std::string_view target) {
  return MoveLetter(mb::kDeleted, id, target);
}
bool CMailStore::MoveFromGarMailbox(std::string_view id, std::string_view target) {
  return MoveLetter(mb::kJunk, id, target);
}

}  // namespace webmail
