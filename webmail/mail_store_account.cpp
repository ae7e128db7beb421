// The account, the download log, the id counter and the authoring page's
// letters and id list.
#include "webmail/mail_store.h"
#include "webmail/mailbox_format.h"

namespace webmail {

namespace mb = mailbox;

// Save's result is not returned; a caller learns of a failed write through GetError.
void CMailStore::LoadAccount(std::string_view webFolder) {
  const std::string path = MailboxPath(webFolder);
  const bool read = Load(path) == MailboxLoad::kLoaded;
  if (IntoAccount()) {
    // By position: whatever the three children are called.
    std::string* fields[3] = {&login, &mail, &keyword};
    for (std::string* field : fields) {
      doc.FindElem();
      *field = doc.GetData();
    }
  }
  // A document that was not read from the file never replaces it.
  if (read) Save(path);
}

// The result of Load is not looked at: a malformed file leaves an empty document, the walk fails
// and the address comes back empty. Account is reached by position, and the mail element is then
// searched forward from its first child.
std::string CMailStore::GetMailAddress(std::string_view webFolder) {
  Load(MailboxPath(webFolder));
  if (!ToFolderGroup() || !doc.FindElem() || !doc.FindElem() || !doc.IntoElem() || !doc.FindElem()) return {};
  doc.FindElem(mb::kMail);
  return doc.GetData();
}

bool CMailStore::SaveAccount(std::string_view newLogin, std::string_view newMail, std::string_view newKeyword) {
  if (!Authoring() || !IntoAccount()) return false;
  const std::pair<const char*, std::string_view> fields[3] = {
      {mb::kLogin, newLogin}, {mb::kMail, newMail}, {mb::kKeyword, newKeyword}};
  for (const auto& [name, text] : fields) {
    // Each search starts again at the first child, so the three elements may stand in any order; a
    // missing one is skipped and the result is still true.
    doc.ResetMainPos();
    if (doc.FindElem(name)) SetText(text);
  }
  return true;
}

bool CMailStore::AddDownloadLog(std::string_view id, std::string_view folderKey, std::string_view item,
                                std::string_view person, std::string_view attachmentName) {
  if (!IntoBlock(mb::kDownloadLog)) return false;
  // Runs to the last entry, so that AddElem puts the new one at the end of the log.
  while (doc.FindElem()) {
  }
  doc.AddElem(mb::kEntry);
  Append(mb::kId, id);
  Append(mb::kFrom, folderKey);
  Append(mb::kItem, item);
  // The folder key decides what person means: the collector for the sent folder, the sender for
  // inbox, deleted and junk. Any other key records no person.
  if (folderKey == mb::kKeySent) Append(mb::kCollector, person);
  Append(mb::kAttachments[0], attachmentName);
  if (folderKey == mb::kKeyInbox || folderKey == mb::kKeyDeleted || folderKey == mb::kKeyJunk)
    Append(mb::kSender, person);
  return true;
}

void CMailStore::ReadIdCounter() {
  // The counter is an attribute of the folder group itself; without a group idCounter keeps its
  // old value.
  if (ToFolderGroup()) idCounter = doc.GetAttrib(mb::kCount);
}

bool CMailStore::SaveTopic(std::string_view label, const CLetter& letter) {
  const int position = mb::FolderByDisplay(label);
  // IntoFolder only proves here that the folder exists, before anything is changed. ToFolderGroup
  // then moves the cursor back to the group, which carries the counter set next.
  if (!Authoring() || position == 0 || !IntoFolder(position) || !ToFolderGroup()) return false;
  SetAttribute(mb::kCount, letter.id);
  IntoFolder(position);
  // The folder was just entered and no letter is current, so the new letter goes in front of the
  // others.
  doc.InsertElem(mb::FolderAt(position).letter);
  Append(mb::kId, letter.id);
  Append(mb::kItem, letter.item);
  Append(mb::kCollector, letter.collector);
  Append(mb::kContent, letter.content);
  Append(mb::kCC, letter.CC);
  Append(mb::kMCC, letter.MCC);
  // Paths and sizes come from the store's attachPath and attachSize fields, not from the letter,
  // so they must be set before the call.
  AppendAttachment(0, letter.attachment1, attachPath1, &attachSize1);
  AppendAttachment(1, letter.attachment2, attachPath2, &attachSize2);
  AppendAttachment(2, letter.attachment3, attachPath3, &attachSize3);
  Append(mb::kTime, letter.time);
  Append(mb::kSender, letter.sender);
  Append(mb::kRead, mb::kUnreadMark);
  return true;
}

void CMailStore::GetAllIds() {
  ids.clear();
  for (int position = 1; position <= mb::kFolderCount; ++position) {
    // Each folder is looked up from the start of the group, so a missing one is skipped without
    // upsetting the next search.
    if (!ToFolderGroup() || !doc.IntoElem()) return;
    // The inbox by position, the others by name.
    if (!(position == mb::kInbox ? doc.FindElem() : doc.FindElem(mb::FolderAt(position).element))) continue;
    doc.IntoElem();
    while (doc.FindElem(mb::FolderAt(position).letter)) {
      doc.FindChildElem(mb::kId);
      ids.push_back(doc.GetChildData());
    }
  }
}

}  // namespace webmail
