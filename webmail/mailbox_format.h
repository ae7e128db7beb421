// The web-mail mailbox file "MailboxManger.xml": one definition of its
// layout for the store and for every reader of the candidate's copy.
//
// A masked XML document (CMarkup with kXmlFileMask). The root has three
// children, found by position, never by name:
//   1 folder group (attribute count = the id counter) with five folders
//     Collectbox, Draftbox, Sendbox, Deletebox, GarMailbox, in this order;
//   2 log group with seven blocks Send, Save, Delete, Read, Download,
//     Moveto, ComDelete, in this order, each holding `letter` entries;
//   3 Account with login, mail, keyword.
// Letters and entries hold text children only (attributes only on the
// attachments: pathname, size, and p which is never written). Readers search
// forward, so writers keep the child order of each letter kind.
#pragma once

#include <array>
#include <string_view>

namespace webmail::mailbox {

inline constexpr const char kFileName[] = "MailboxManger.xml";

// A folder: its element, its letters' element, the name the pages show,
// the label a deleted letter keeps in `from`.
struct FolderInfo {
  const char* element;
  const char* letter;
  const char* display;
  const char* fromLabel;
};
inline constexpr int kFolderCount = 5;
inline constexpr std::array<FolderInfo, kFolderCount> kFolders = {{
    {"Collectbox", "Collect", "收件箱", "Collectbox"},
    {"Draftbox", "Draft", "草稿箱", "Draftbox"},
    {"Sendbox", "Send", "发件箱", "Sendbox"},
    {"Deletebox", "DLetter", "已删除", "DeleteBox"},
    {"GarMailbox", "Garmail", "垃圾邮件", "Garmailbox"},
}};
// Folder positions, counting from 1 as the document does.
enum Folder : int { kInbox = 1, kDrafts = 2, kSent = 3, kDeleted = 4, kJunk = 5 };
inline const FolderInfo& FolderAt(int position) { return kFolders[position - 1]; }
// The position of a folder by its display name; 0 for none.
int FolderByDisplay(std::string_view display);

// Log blocks, in order.
inline constexpr int kBlockCount = 7;
inline constexpr std::array<const char*, kBlockCount> kBlocks = {"Send",     "Save",   "Delete",   "Read",
                                                                 "Download", "Moveto", "ComDelete"};
enum Block : int { kSendLog = 1, kSaveLog, kDeleteLog, kReadLog, kDownloadLog, kMoveLog, kComDeleteLog };
inline constexpr const char kEntry[] = "letter";

inline constexpr const char kAccount[] = "Account";
inline constexpr const char kLogin[] = "login";
inline constexpr const char kMail[] = "mail";
inline constexpr const char kKeyword[] = "keyword";

// Attributes.
inline constexpr const char kCount[] = "count";
inline constexpr const char kEmpty[] = "empty";
inline constexpr const char kPathName[] = "pathname";
inline constexpr const char kSize[] = "size";
inline constexpr const char kPathPrefix[] = "p";

// Letter children.
inline constexpr const char kId[] = "id";
inline constexpr const char kFrom[] = "from";
inline constexpr const char kLog[] = "log";
inline constexpr const char kItem[] = "item";
inline constexpr const char kCollector[] = "collector";
inline constexpr const char kContent[] = "content";
inline constexpr const char kCC[] = "CC";
inline constexpr const char kMCC[] = "MCC";
inline constexpr std::array<const char*, 3> kAttachments = {"attachment1", "attachment2", "attachment3"};
inline constexpr const char kTime[] = "time";
inline constexpr const char kSender[] = "sender";
inline constexpr const char kRead[] = "read";
inline constexpr const char kTxt[] = "txt";
inline constexpr const char kForward[] = "forward";
inline constexpr const char kReply[] = "reply";

// Values.
inline constexpr const char kMarkEmpty[] = "空";
inline constexpr const char kMarkNotEmpty[] = "否";
inline constexpr const char kReadMark[] = "已读";
inline constexpr const char kUnreadMark[] = "未读";
inline constexpr const char kSelf[] = "我";
inline constexpr const char kResetCounter[] = "10101000";
inline constexpr const char kMoveSeparator[] = "-";

// Folder keys of the letter views, as logged by a download.
inline constexpr const char kKeyInbox[] = "collectbox";
inline constexpr const char kKeySent[] = "sendbox";
inline constexpr const char kKeyDeleted[] = "deletebox";
inline constexpr const char kKeyJunk[] = "garmail";

// The attachment store: "resource\" in the web folder, one sub-folder per
// letter id.
inline constexpr const char kResourceFolder[] = "resource\\";

}  // namespace webmail::mailbox
