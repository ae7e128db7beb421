// CMailStore: the web-mail mailbox file (mailbox_format.h) in memory and
// the operations that the control's pages apply to it.
//
// A page loads the file into its own store, applies operations to `doc`
// and saves; stores share nothing but the file. The operations presume the
// seed structure: they walk it by position, never create a group, folder,
// block or Account, and change nothing when the part they need is missing.
// Letter children are read with the kit's forward search, so a missing
// child reads as the text of the child found before it. Writers that
// address an element by name change nothing when it is missing.
//
// Saving is guarded: a store saves only a document it read from that same
// file, and only while the file still holds what it read (otherwise a page
// would write a stale or empty document over a newer mailbox). The write
// is atomic. Update() loads, applies and saves in one step.
//
// The authoring operations (SaveAccount, SaveTopic, ClearLog,
// ResetMailbox) rewrite what the grader marks: they work only in a store
// made with authoring rights, which candidate pages never have.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/xml/markup.h"
#include "webmail/letter.h"

namespace webmail {

enum class MailStoreRights { kCandidate, kAuthoring };

// Why a load or a save failed, as the pages tell the candidate.
inline constexpr const char kMailboxUnreadable[] = "邮箱文件无法读取，不能打开";
inline constexpr const char kMailboxDamaged[] = "邮箱文件已损坏，不能打开";
inline constexpr const char kMailboxNotLoaded[] = "邮箱文件未能打开，不能保存";
inline constexpr const char kMailboxChanged[] = "邮箱文件已被改动，请刷新后重试";
inline constexpr const char kMailboxUnwritable[] = "邮箱文件无法写入";

enum class MailboxLoad {
  kLoaded,
  kUnreadable,  // the file cannot be read; `doc` keeps what it held
  kMalformed,   // not a well-formed document; `doc` is empty
};
enum class MailboxSave {
  kSaved,
  kNotLoaded,      // the document was not read from this file
  kChangedOnDisk,  // the file changed since it was read
  kWriteFailed,    // the old file stays whole
};

class CMailStore {
 public:
  explicit CMailStore(MailStoreRights rights = MailStoreRights::kCandidate);
  CMailStore(const CMailStore&) = delete;
  CMailStore& operator=(const CMailStore&) = delete;

  // --- The file --------------------------------------------------------------
  MailboxLoad Load(std::string_view path);
  MailboxSave Save(std::string_view path);
  // Load, apply, save; kNotLoaded (nothing applied) when the load failed.
  MailboxSave Update(std::string_view path, const std::function<void(CMailStore&)>& apply);
  // Why the last Load or Save failed ("" after success); a Save after a
  // failed Load keeps the Load's reason.
  const std::string& GetError() const { return m_Error; }
  // "<webFolder>MailboxManger.xml" (a "\" added when the folder lacks one).
  static std::string MailboxPath(std::string_view webFolder);

  // --- Writing letters -------------------------------------------------------
  // Each returns true when it changed the document.
  bool SendLetter(const CLetter& letter);
  bool SaveDraft(const CLetter& letter);
  bool AddMoveLog(std::string_view text);

  // --- Lists, views, counts --------------------------------------------------
  void LoadCollectbox();
  void LoadDraftbox();
  void LoadSendbox();
  void LoadDeleteBox();
  void LoadGarMailbox();
  // True when a letter with the id was found (and marked read).
  bool OpenCollectLetter(std::string_view id);
  bool OpenDraftLetter(std::string_view id);
  bool OpenSendLetter(std::string_view id);
  bool OpenDeleteLetter(std::string_view id);
  bool OpenGarmailLetter(std::string_view id);
  void CountUnread();

  // --- Deleting, clearing, resetting ----------------------------------------
  // kind: "Collect", "Draft", "Send", "Delete" or "Garmail".
  bool DeleteLetters(std::string_view kind, std::string_view id);
  bool PurgeDeletedLetter(std::string_view id);
  bool ClearLog();      // authoring
  bool ResetMailbox();  // authoring

  // --- Account, download log, authoring --------------------------------------
  // Load "<webFolder>MailboxManger.xml" themselves; LoadAccount writes the
  // file back only when it read it.
  void LoadAccount(std::string_view webFolder);
  std::string GetMailAddress(std::string_view webFolder);
  bool SaveAccount(std::string_view login, std::string_view mail, std::string_view keyword);  // authoring
  bool AddDownloadLog(std::string_view id, std::string_view folderKey, std::string_view item,
                      std::string_view person, std::string_view attachmentName);
  void ReadIdCounter();
  // label: a folder's display name ("收件箱" ...).
  bool SaveTopic(std::string_view label, const CLetter& letter);  // authoring
  void GetAllIds();

  // --- Moving ----------------------------------------------------------------
  // target: the display name of another folder. True when a letter moved.
  bool MoveFromCollectbox(std::string_view id, std::string_view target);
  bool MoveFromDraftbox(std::string_view id, std::string_view target);
  bool MoveFromSendbox(std::string_view id, std::string_view target);
  bool MoveFromDeleteBox(std::string_view id, std::string_view target);
  bool MoveFromGarMailbox(std::string_view id, std::string_view target);

  // --- State -----------------------------------------------------------------
  std::string idCounter;
  std::string curItem, curId, curCC, curMCC, curCollector, curContent;
  std::string curAttachment1, curAttachment2, curAttachment3;
  std::string curSender, curRead, curTime;
  std::string attachPath1, attachPath2, attachPath3;
  std::string attachSize1, attachSize2, attachSize3;
  std::string forwardMark, replyMark, txtMark;
  std::string login, mail, keyword;
  std::string newId;
  std::vector<std::string> ids;
  std::vector<CLetter> inboxList;
  CLetter inboxLetter;
  std::vector<CLetter> draftList;
  CLetter draftLetter;
  std::vector<CLetter> sentList;
  CLetter sentLetter;
  std::vector<CLetter> deletedList;
  CLetter deletedLetter;
  std::vector<CLetter> junkList;
  CLetter junkLetter;
  foundation::CMarkup doc;
  int32_t unreadInbox = 0;
  int32_t unreadDrafts = 0;
  // Every draft the mailbox holds, read or not (what 草稿箱(n) shows).
  int32_t draftCount = 0;

 private:
  // Cursor walks from the document start; false when the part is missing.
  bool ToFolderGroup();           // current: the folder group
  bool IntoFolder(int position);  // parent: the folder
  bool IntoBlock(int position);   // parent: the log block
  bool IntoAccount();             // parent: Account
  // The text of the next child with that name after the child position, or
  // of the child position when there is none (the forward search).
  std::string Child(const char* name);
  // Appends a child with a text to the current element; texts written
  // lose the control characters XML cannot hold.
  void Append(const char* name, std::string_view text);
  void SetText(std::string_view text);  // of the current element
  void SetAttribute(const char* name, std::string_view value);
  void AppendAttachment(int index, std::string_view name, std::string_view path, const std::string* size);
  // The current letter's fields (cur*, attachPath*) as children of the
  // current element, as a moved letter and a move-log entry hold them.
  void AppendCurrentLetter();

  bool WriteNewLetter(const CLetter& letter, bool draft);
  void LoadFolder(int position, std::vector<CLetter>& list, CLetter& work, bool collector, bool honourEmpty);
  bool OpenLetter(int position, std::string_view id, CLetter& open);
  bool MoveLetter(int source, std::string_view id, std::string_view target);
  bool RemoveLetter(int position, std::string_view id, CLetter& taken, bool readMark);
  bool Authoring() const { return m_Rights == MailStoreRights::kAuthoring; }

  MailStoreRights m_Rights;
  std::string m_LoadedPath;   // the file `doc` was read from; "" when none
  std::string m_LoadedBytes;  // the file's bytes as read or last written
  std::string m_Error;
};

}  // namespace webmail
