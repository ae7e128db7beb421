// CLetter: one letter of the mailbox in memory, 18 texts (GBK). A new
// letter holds empty texts; copies copy every field.
#pragma once

#include <string>

namespace webmail {

struct CLetter {
  std::string item;       // subject
  std::string sender;
  std::string collector;  // recipients as typed
  std::string CC;
  std::string MCC;        // blind copy
  std::string attachment1, attachment2, attachment3;  // file names
  std::string path1, path2, path3;                    // their paths
  std::string content;    // body
  std::string time;       // "%y-%m-%d %X"
  std::string id;
  std::string size1, size2, size3;  // "<bytes>B"
  std::string read;       // "已读" or "未读"
};

}  // namespace webmail
