// Folder lists, opening letters (which marks and logs their reading), and
// the unread counts.
#include "webmail/mail_store.h"
#include "webmail/mailbox_format.h"

namespace webmail {

namespace mb = mailbox;

// Reads letters out of the loaded document into the store's lists, open letters and counters.
// These walks all move the one shared position in `doc`, so a walk starts again from the folder
// group or a block and never relies on where the last one ended. Children are read in file order,
// because the search goes forward and a missing child yields the text of the one before. Opening
// an unread letter also writes: it marks the letter read and appends an entry to the read log.
void CMailStore::LoadFolder(int position, std::vector<CLetter>& list, CLetter& work, bool collector,
                            bool honourEmpty) {
  list.clear();
  if (!ToFolderGroup() || !doc.IntoElem()) return;
  for (int i = 0; i < position; ++i)
    if (!doc.FindElem()) return;
  // A folder marked empty is shown empty whatever it holds.
  if (honourEmpty && doc.GetAttrib(mb::kEmpty) == mb::kMarkEmpty) return;
  doc.IntoElem();
  while (doc.FindElem()) {
    work.id = Child(mb::kId);
    work.item = Child(mb::kItem);
    // `collector` stands before `time` and `sender` after it, so both branches read in file order.
    // The field left out keeps what `work` already held.
    if (collector) {
      work.collector = Child(mb::kCollector);
      work.time = Child(mb::kTime);
    } else {
      work.time = Child(mb::kTime);
      work.sender = Child(mb::kSender);
    }
    work.read = Child(mb::kRead);
    list.push_back(work);
  }
}

void CMailStore::LoadCollectbox() { LoadFolder(mb::kInbox, inboxList, inboxLetter, false, false); }
// Drafts and sent letters obey the empty mark, which WriteNewLetter switches off when it adds a
// letter.
void CMailStore::LoadDraftbox() { LoadFolder(mb::kDrafts, draftList, draftLetter, true, true); }
void CMailStore::LoadSendbox() { LoadFolder(mb::kSent, sentList, sentLetter, true, true); }
void CMailStore::LoadDeleteBox() { LoadFolder(mb::kDeleted, deletedList, deletedLetter, false, false); }
void CMailStore::LoadGarMailbox() { LoadFolder(mb::kJunk, junkList, junkLetter, false, false); }

bool CMailStore::OpenLetter(int position, std::string_view id, CLetter& open) {
  const mb::FolderInfo& folder = mb::FolderAt(position);
  bool found = false;
  if (position == mb::kJunk) {
    found = ToFolderGroup() && doc.IntoElem() && doc.FindElem(folder.element) && doc.IntoElem();
  } else {
    found = IntoFolder(position);
  }
  if (!found) return false;
  found = false;
  while (!found && doc.FindElem(folder.letter)) {
    // The first match wins. After a failed search `open.id` holds the last id compared, while the
    // other fields stay as they were.
    open.id = Child(mb::kId);
    found = open.id == id;
  }
  if (!found) return false;

  open.item = Child(mb::kItem);
  open.collector = Child(mb::kCollector);
  open.content = Child(mb::kContent);
  open.CC = Child(mb::kCC);
  open.MCC = Child(mb::kMCC);
  std::string* names[3] = {&open.attachment1, &open.attachment2, &open.attachment3};
  std::string* paths[3] = {&open.path1, &open.path2, &open.path3};
  std::string* sizes[3] = {&open.size1, &open.size2, &open.size3};
  // Child leaves the position on the attachment it found, so the attributes read next belong to
  // that attachment.
  for (int a = 0; a < 3; ++a) {
    *names[a] = Child(mb::kAttachments[a]);
    // Only the inbox joins the optional prefix to the path.
    *paths[a] = (position == mb::kInbox ? doc.GetChildAttrib(mb::kPathPrefix) : std::string()) +
                doc.GetChildAttrib(mb::kPathName);
    if (position == mb::kDrafts) *sizes[a] = doc.GetChildAttrib(mb::kSize);
  }
  open.time = Child(mb::kTime);
  open.sender = Child(mb::kSender);
  // Without a `read` child the position stays on an earlier child, whose text must not be
  // overwritten; `hasRead` guards against that.
  const bool hasRead = doc.FindChildElem(mb::kRead);
  open.read = doc.GetChildData();
  if (open.read != mb::kUnreadMark) return true;
  // `open.read` keeps the unread mark, so the caller sees the state before opening. A second call
  // finds the read mark and logs nothing.
  if (hasRead) doc.SetChildData(mb::kReadMark);

  if (!IntoBlock(mb::kReadLog)) return true;
  while (doc.FindElem()) {
  }
  doc.AddElem(mb::kEntry);
  Append(mb::kId, id);
  Append(mb::kItem, open.item);
  if (position == mb::kDrafts || position == mb::kSent || position == mb::kDeleted)
    Append(mb::kCollector, open.collector);
  Append(mb::kTime, open.time);
  Append(mb::kSender, open.sender);
  return true;
}

bool CMailStore::OpenCollectLetter(std::string_view id) { return OpenLetter(mb::kInbox, id, inboxLetter); }
bool CMailStore::OpenDraftLetter(std::string_view id) { return OpenLetter(mb::kDrafts, id, draftLetter); }
bool CMailStore::OpenSendLetter(std::string_view id) { return OpenLetter(mb::kSent, id, sentLetter); }
bool CMailStore::OpenDeleteLetter(std::string_view id) { return OpenLetter(mb::kDeleted, id, deletedLetter); }
bool CMailStore::OpenGarmailLetter(std::string_view id) { return OpenLetter(mb::kJunk, id, junkLetter); }

void CMailStore::CountUnread() {
  // Cleared first, so a folder that cannot be entered counts as 0.
  unreadInbox = unreadDrafts = draftCount = 0;
  for (int position : {mb::kInbox, mb::kDrafts}) {
    int32_t& count = position == mb::kInbox ? unreadInbox : unreadDrafts;
    if (!IntoFolder(position)) continue;
    while (doc.FindElem(mb::FolderAt(position).letter)) {
      if (position == mb::kDrafts) ++draftCount;
      if (Child(mb::kRead) == mb::kUnreadMark) ++count;
    }
  }
}

}  // namespace webmail
