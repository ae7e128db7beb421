// The file side of the store and the walks every operation shares.
#include "webmail/mail_store.h"

#include "platform/fs/fs.h"
#include "platform/fs/path_text.h"
#include "webmail/mailbox_format.h"

namespace webmail {

namespace mb = mailbox;
namespace fs = platform::fs;

namespace mailbox {

int FolderByDisplay(std::string_view display) {
  for (int i = 0; i < kFolderCount; ++i)
    if (display == kFolders[i].display) return i + 1;
  return 0;
}

}  // namespace mailbox

CMailStore::CMailStore(MailStoreRights rights) : m_Rights(rights) {}

std::string CMailStore::MailboxPath(std::string_view webFolder) {
  return fs::WithSeparator(webFolder) + mb::kFileName;
}

MailboxLoad CMailStore::Load(std::string_view path) {
  std::string bytes;
  if (!fs::ReadWholeFile(path, bytes)) {
    m_Error = kMailboxUnreadable;
    return MailboxLoad::kUnreadable;
  }
  m_LoadedPath.clear();
  m_LoadedBytes.clear();
  if (!doc.Load(path)) {
    m_Error = kMailboxDamaged;
    return MailboxLoad::kMalformed;
  }
  m_LoadedPath = path;
  m_LoadedBytes = std::move(bytes);
  m_Error.clear();
  return MailboxLoad::kLoaded;
}

MailboxSave CMailStore::Save(std::string_view path) {
  if (m_LoadedPath.empty() || m_LoadedPath != path) {
    // A load that failed said why first; that is what the page tells.
    if (m_Error.empty()) m_Error = kMailboxNotLoaded;
    return MailboxSave::kNotLoaded;
  }
  std::string now;
  if (!fs::ReadWholeFile(path, now) || now != m_LoadedBytes) {
    m_Error = kMailboxChanged;
    return MailboxSave::kChangedOnDisk;
  }
  if (!doc.Save(path)) {
    m_Error = kMailboxUnwritable;
    return MailboxSave::kWriteFailed;
  }
  // What is on disk now is what a later save of this store may replace.
  if (!fs::ReadWholeFile(path, m_LoadedBytes)) m_LoadedPath.clear();
  m_Error.clear();
  return MailboxSave::kSaved;
}

MailboxSave CMailStore::Update(std::string_view path, const std::function<void(CMailStore&)>& apply) {
  if (Load(path) != MailboxLoad::kLoaded) return MailboxSave::kNotLoaded;
  apply(*this);
  return Save(path);
}

// --- Walks ----------------------------------------------------------------------

bool CMailStore::ToFolderGroup() {
  doc.ResetPos();
  return doc.FindElem() && doc.IntoElem() && doc.FindElem();
}

bool CMailStore::IntoFolder(int position) {
  if (!ToFolderGroup() || !doc.IntoElem()) return false;
  for (int i = 0; i < position; ++i)
    if (!doc.FindElem()) return false;
  return doc.IntoElem();
}

bool CMailStore::IntoBlock(int position) {
  if (!ToFolderGroup() || !doc.FindElem() || !doc.IntoElem()) return false;
  for (int i = 0; i < position; ++i)
    if (!doc.FindElem()) return false;
  return doc.IntoElem();
}

bool CMailStore::IntoAccount() {
  if (!ToFolderGroup() || !doc.FindElem() || !doc.FindElem(mb::kAccount)) return false;
  return doc.IntoElem();
}

namespace {

// XML 1.0 has no place for control characters other than tab, line feed
// and carriage return: written as references they make the whole file
// unreadable, so they are left out of every text the store writes. GBK
// trail bytes are never below 0x40, so this is byte-safe.
std::string XmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += c;
  return out;
}

}  // namespace

std::string CMailStore::Child(const char* name) {
  doc.FindChildElem(name);
  return doc.GetChildData();
}

void CMailStore::Append(const char* name, std::string_view text) { doc.AddChildElem(name, XmlText(text)); }

void CMailStore::SetText(std::string_view text) { doc.SetData(XmlText(text)); }

void CMailStore::SetAttribute(const char* name, std::string_view value) { doc.SetAttrib(name, XmlText(value)); }

void CMailStore::AppendAttachment(int index, std::string_view name, std::string_view path,
                                  const std::string* size) {
  if (!doc.AddChildElem(mb::kAttachments[index], XmlText(name))) return;
  doc.SetChildAttrib(mb::kPathName, XmlText(path));
  if (size) doc.SetChildAttrib(mb::kSize, XmlText(*size));
}

void CMailStore::AppendCurrentLetter() {
  Append(mb::kId, curId);
  Append(mb::kItem, curItem);
  Append(mb::kCollector, curCollector);
  Append(mb::kContent, curContent);
  Append(mb::kCC, curCC);
  Append(mb::kMCC, curMCC);
  AppendAttachment(0, curAttachment1, attachPath1, nullptr);
  AppendAttachment(1, curAttachment2, attachPath2, nullptr);
  AppendAttachment(2, curAttachment3, attachPath3, nullptr);
  Append(mb::kTime, curTime);
  Append(mb::kSender, curSender);
  Append(mb::kRead, curRead);
}

}  // namespace webmail
