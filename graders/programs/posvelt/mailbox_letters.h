// The mail grader's view of the web-mail mailbox file
// <answer folder>\MAIL\MailboxManger.xml (masked XML, read with CMarkup).
//
// Under the document element, its second child holds the operation blocks
// "Send", "Save", "Delete", "Read", "Download", "Moveto", "ComDelete" (the
// first element of each name counts), each with "letter" entries. A letter's
// fields are sought forward in the order of kMailFields, each after the
// element found for the one before; a field whose element is not found
// there takes the text of the element found before it (empty at first), as
// the writer keeps this order.
//
// A missing, unmasked or malformed file reads as a mailbox without letters.
// The file is read and parsed once, at the first look into it: nothing
// writes the mailbox while it is being marked.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {
class CMarkup;
}

namespace posvelt {

// The fields of a letter in reading order (element names).
inline constexpr std::array<const char*, 15> kMailFields = {
    "log", "id", "from", "item", "collector", "content", "CC", "MCC", "attachment1",
    "attachment2", "attachment3", "time", "sender", "forward", "reply"};
enum MailField : int {
  kLog, kId, kFrom, kItem, kCollector, kContent, kCC, kMCC, kAttachment1,
  kAttachment2, kAttachment3, kTime, kSender, kForward, kReply
};

// One letter (CMailRecord): the texts of its fields, GBK.
struct CMailRecord {
  std::array<std::string, kMailFields.size()> fields;
  const std::string& operator[](MailField f) const { return fields[f]; }
};

// The operation blocks, in the order SelectLetters walks them.
inline constexpr std::array<const char*, 7> kMailBlocks = {"Send", "Save", "Delete", "Read",
                                                           "Download", "Moveto", "ComDelete"};

class CMailLetters {
 public:
  // answerFolder: the question's answer folder; a "\" is appended in place
  // when it lacks one (later users see it).
  explicit CMailLetters(std::string& answerFolder);
  ~CMailLetters();

  // The list := every letter of the block, in file order.
  void LoadMailBlock(std::string_view block);
  // The list := the letters of all blocks whose first element named field
  // has exactly the text value (GBK, case-sensitive).
  void SelectLetters(const char* field, std::string_view value);

  const std::vector<CMailRecord>& Letters() const { return m_Letters; }
  std::string MailboxPath() const;
  // The answer folder with its trailing "\".
  const std::string& Folder() const;

 private:
  // The mailbox document; null when the file could not be read as one.
  foundation::CMarkup* Mailbox();

  std::string& m_Folder;
  std::vector<CMailRecord> m_Letters;
  std::unique_ptr<foundation::CMarkup> m_Mailbox;
  bool m_Read = false;
};

}  // namespace posvelt
