/*
 * Turns one mail text into tagged log lines and appends them to a coded log. The parsed mail lives
 * inside the line builder, so the lines are composed as strings of their own that outlive it, and
 * the writer passes them on in the order they were built.
 */
#include "client/servers/mail_records.h"

#include "client/servers/mail_message.h"

namespace velmora::servers {

namespace {

// A name is one record line: a control character in it (a CR or LF an
// encoded name carries) becomes '?', as a character the record cannot hold.
std::string OneLine(std::string name) {
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return name;
}

}  // namespace

std::vector<std::string> MailRecordLines(std::string_view mailText) {
  CMailMessage mail;
  // The parser takes an int length: a longer text is parsed up to 0x7FFFFFFF bytes instead of
  // passing a wrapped size.
  mail.Parse(mailText.data(), static_cast<int>(std::min<size_t>(mailText.size(), 0x7FFFFFFF)));
  std::vector<std::string> lines;
  if (const std::string* v = mail.FieldText("Subject")) lines.push_back("MAIL_SUBJECT:" + *v + "\r\n");
  if (const std::string* v = mail.FieldText("From")) lines.push_back("MAIL_FROM:" + *v + "\r\n");
  if (const std::string* v = mail.FieldText("To")) lines.push_back("MAIL_TO:" + *v + "\r\n");
  std::vector<const CMailPart*> leaves;
  mail.ListLeafParts(leaves);
  // The index counts all leaf parts, not just text ones: with an attachment first and text second,
  // the text has i == 1 and leaves no line.
  for (size_t i = 0; i < leaves.size(); ++i) {
    const CMailPart* part = leaves[i];
    bool text = part->MediaTypeIndex() == kMediaText;
    if (!text) {
      std::string name = part->NameParameter();
      if (name.empty()) name = part->FileNameParameter();
      if (!name.empty()) lines.push_back("Attachment_File_Name::" + OneLine(std::move(name)) + "\r\n");
    } else if (i == 0) {
      std::string_view content = part->ContentBytes();
      // Without a zero byte find gives npos, and substr then keeps the whole content.
      content = content.substr(0, content.find('\0'));
      lines.push_back("MAIL_TEXT:" + std::string(content) + "\r\n");
    }
  }
  return lines;
}

bool WriteMailRecords(std::string_view mailText, CCodedLog& log) {
  for (const std::string& line : MailRecordLines(mailText)) log.Write(line);
  return true;
}

}  // namespace velmora::servers
