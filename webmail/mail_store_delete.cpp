// Deleting letters, clearing the log and resetting the mailbox.
#include "webmail/mail_store.h"
#include "webmail/mailbox_format.h"

namespace webmail {

namespace mb = mailbox;

namespace {

// The folder a delete kind names; 0 for none.
int FolderOfKind(std::string_view kind) {
  // The deleted folder answers only to this literal; the loop passes over it and matches the
  // others by the name of their letter element.
  if (kind == "Delete") return mb::kDeleted;
  for (int i = 1; i <= mb::kFolderCount; ++i)
    if (i != mb::kDeleted && kind == mb::FolderAt(i).letter) return i;
  return 0;
}

}  // namespace

// Takes the first letter with the id out of the folder, its fields into
// `taken` and its joined attachment paths into attachPath1..3.
bool CMailStore::RemoveLetter(int position, std::string_view id, CLetter& taken, bool readMark) {
  if (!IntoFolder(position)) return false;
  // The loop stops with the matching letter as the current element and its id as the child
  // position, which is where the reads below start.
  bool found = false;
  while (!found && doc.FindElem(mb::FolderAt(position).letter)) found = Child(mb::kId) == id;
  if (!found) return false;
  taken.id = std::string(id);
  // Child searches forward only, so these reads follow the order in which the store writes the
  // children. Reading them in another order would miss elements already passed.
  taken.item = Child(mb::kItem);
  taken.collector = Child(mb::kCollector);
  taken.content = Child(mb::kContent);
  taken.CC = Child(mb::kCC);
  taken.MCC = Child(mb::kMCC);
  std::string* names[3] = {&taken.attachment1, &taken.attachment2, &taken.attachment3};
  std::string* paths[3] = {&attachPath1, &attachPath2, &attachPath3};
  // The path attributes belong to the child found last, so each path is read right after its name,
  // before the search moves on.
  for (int a = 0; a < 3; ++a) {
    *names[a] = Child(mb::kAttachments[a]);
    *paths[a] = doc.GetChildAttrib(mb::kPathPrefix) + doc.GetChildAttrib(mb::kPathName);
  }
  taken.time = Child(mb::kTime);
  taken.sender = Child(mb::kSender);
  if (readMark) taken.read = Child(mb::kRead);
  // The element goes last, once its texts and paths have been copied out.
  doc.RemoveElem();
  return true;
}

// A letter from the inbox, drafts or sent folder moves to the deleted folder and is also recorded
// in the delete log. One from the deleted or junk folder is removed for good, leaving only an
// entry in the kComDeleteLog block. For example, "Draft" adds two records and "Garmail" one.
bool CMailStore::DeleteLetters(std::string_view kind, std::string_view id) {
  const int position = FolderOfKind(kind);
  if (position == 0) return false;
  // Every place the record goes must exist before the letter is taken out.
  const bool intoDeleted = position != mb::kDeleted && position != mb::kJunk;
  // These walks only test that the targets exist; RemoveLetter moves the cursor again, so each
  // target is entered anew below.
  if (intoDeleted ? !(IntoFolder(mb::kDeleted) && IntoBlock(mb::kDeleteLog)) : !IntoBlock(mb::kComDeleteLog))
    return false;
  CLetter taken;
  if (!RemoveLetter(position, id, taken, true)) return false;
  const char* from = mb::FolderAt(position).fromLabel;
  const std::string* paths[3] = {&attachPath1, &attachPath2, &attachPath3};
  const std::string* names[3] = {&taken.attachment1, &taken.attachment2, &taken.attachment3};
  // Writes into the current element, so it must directly follow the AddElem that created it.
  auto fill = [&](bool withPaths) {
    Append(mb::kId, taken.id);
    Append(mb::kFrom, from);
    Append(mb::kItem, taken.item);
    Append(mb::kCollector, taken.collector);
    Append(mb::kContent, taken.content);
    Append(mb::kCC, taken.CC);
    Append(mb::kMCC, taken.MCC);
    for (int a = 0; a < 3; ++a) {
      if (withPaths) {
        AppendAttachment(a, *names[a], *paths[a], nullptr);
      } else {
        // Entries in the kComDeleteLog block hold attachment names without path attributes.
        Append(mb::kAttachments[a], *names[a]);
      }
    }
    Append(mb::kTime, taken.time);
    Append(mb::kSender, taken.sender);
    Append(mb::kRead, taken.read);
  };
  // AddElem inserts after the current element, so the cursor first runs to the last one to keep
  // the records in order of deletion.
  auto appendLast = [&] {
    while (doc.FindElem()) {
    }
  };
  if (intoDeleted) {
    IntoFolder(mb::kDeleted);
    appendLast();
    doc.AddElem(mb::FolderAt(mb::kDeleted).letter);
    fill(true);
    // IntoBlock walks from the document start, so it does not matter where filling the letter left
    // the cursor.
    IntoBlock(mb::kDeleteLog);
    appendLast();
    doc.AddElem(mb::kEntry);
    fill(true);
  } else {
    IntoBlock(mb::kComDeleteLog);
    appendLast();
    doc.AddElem(mb::kEntry);
    fill(false);
  }
  return true;
}

// Takes a letter from the deleted folder into the same log as DeleteLetters with "Delete", but its
// entry keeps the attachment paths and has no read mark. The block is checked first, so no letter
// is removed without a record.
bool CMailStore::PurgeDeletedLetter(std::string_view id) {
  if (!IntoBlock(mb::kComDeleteLog)) return false;
  CLetter taken;
  if (!RemoveLetter(mb::kDeleted, id, taken, false)) return false;
  IntoBlock(mb::kComDeleteLog);
  while (doc.FindElem()) {
  }
  doc.AddElem(mb::kEntry);
  Append(mb::kId, taken.id);
  Append(mb::kFrom, mb::FolderAt(mb::kDeleted).fromLabel);
  Append(mb::kItem, taken.item);
  Append(mb::kCollector, taken.collector);
  Append(mb::kContent, taken.content);
  Append(mb::kCC, taken.CC);
  Append(mb::kMCC, taken.MCC);
  AppendAttachment(0, taken.attachment1, attachPath1, nullptr);
  AppendAttachment(1, taken.attachment2, attachPath2, nullptr);
  AppendAttachment(2, taken.attachment3, attachPath3, nullptr);
  Append(mb::kTime, taken.time);
  Append(mb::kSender, taken.sender);
  return true;
}

bool CMailStore::ClearLog() {
  if (!Authoring() || !ToFolderGroup() || !doc.FindElem() || !doc.IntoElem()) return false;
  for (int b = 0; b < mb::kBlockCount && doc.FindElem(); ++b) {
    doc.IntoElem();
    while (doc.FindElem()) {
      doc.RemoveElem();
      // The search starts over after each removal, and the loop ends when the block is empty; the
      // block element itself stays.
      doc.ResetMainPos();
    }
    // Stepping out makes the block current again, so the next FindElem reaches the following
    // block.
    doc.OutOfElem();
  }
  return true;
}

bool CMailStore::ResetMailbox() {
  if (!Authoring() || !ToFolderGroup()) return false;
  // Must come before IntoElem, while the group that carries the counter is still the current
  // element.
  doc.SetAttrib(mb::kCount, mb::kResetCounter);
  doc.IntoElem();
  // Folders are taken by position but their letters by name, so a folder's other children survive.
  for (int f = 1; f <= mb::kFolderCount && doc.FindElem(); ++f) {
    doc.IntoElem();
    while (doc.FindElem(mb::FolderAt(f).letter)) doc.RemoveElem();
    doc.OutOfElem();
  }
  // Walks from the document start by itself; its result is ignored, so a missing log part does not
  // stop the account reset.
  ClearLog();
  // Account by position, its texts by name.
  if (ToFolderGroup() && doc.FindElem() && doc.FindElem() && doc.IntoElem()) {
    for (const char* name : {mb::kLogin, mb::kMail, mb::kKeyword}) {
      doc.ResetMainPos();
      // Only the text is blanked; the element stays, so SaveAccount can find it later.
      if (doc.FindElem(name)) doc.SetData("");
    }
  }
  return true;
}

}  // namespace webmail
