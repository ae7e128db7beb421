// The file checkers of the Internet-settings marking. Each Check (weight,
// name, value) returns the weight when the candidate's work is found, 0
// when it is not and the weight for a name the checker does not know.
//  - COutboxItem: a text in the mail client's outbox file ("\发件箱.dbx" in
//    the "Store Root" of the current identity).
//  - CAddressBookItem: a text in the address-book file (the "Wab File Name"
//    setting).
//  - CSpecialFolderItem / CWritableFolderItem: a file present, or writable,
//    in one of the user's special folders or the exam folder.
// Files are searched as bytes with zero bytes skipped and ASCII letters
// lower-cased on both sides; a file that cannot be opened scores 0.
// Nothing is created or changed on disk or in the registry store's files.
#pragma once

#include <string>
#include <string_view>

namespace hestlor {

// True when the file at path (a Windows text) holds wanted, compared as
// above; false when it cannot be opened.
bool FileHoldsText(std::string_view path, std::string_view wanted);

class COutboxItem {
 public:
  double Check(double weight, const std::string& name, const std::string& value);
  // "\发件箱.dbx" in the store folder of the current identity.
  static std::string OutboxPath();
};

class CAddressBookItem {
 public:
  static constexpr const char* kDefaultFile = "C:\\Windows\\Application Data\\Microsoft\\Address Book\\student0.wab";
  double Check(double weight, const std::string& name, const std::string& value);
  static std::string AddressBookPath();
};

class CSpecialFolderItem {
 public:
  static constexpr const char* kDefaultExamFolder = "C:\\HLEXAM";
  virtual ~CSpecialFolderItem() = default;

  // The exam folder for the name "职称考试"; empty gives the default.
  void SetExamFolder(const std::string& folder);
  double Check(double weight, const std::string& name, const std::string& value);

  std::string m_Desktop, m_Favorites, m_Links, m_History, m_Cache, m_ExamFolder = kDefaultExamFolder;

 protected:
  // Is the item right for the file at path?
  virtual bool Satisfied(const std::string& path) const;

 private:
  void ReadFolders();
};

// A file at the path can be opened for writing: it exists, is not a folder,
// is not read-only and opens for update (the open truncates and creates
// nothing).
class CWritableFolderItem : public CSpecialFolderItem {
 protected:
  bool Satisfied(const std::string& path) const override;
};

}  // namespace hestlor
