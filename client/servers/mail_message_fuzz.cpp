// Fuzz target: the MIME reader. The input is a whole mail as the mail
// servers receive it: it is parsed, its leaves listed, written back and
// turned into the record lines the servers log.
#include <cstdint>
#include <string>
#include <vector>

#include "client/servers/mail_message.h"
#include "client/servers/mail_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmora::servers;
  const char* text = reinterpret_cast<const char*>(data);
  const int length = static_cast<int>(std::min<size_t>(size, 0x7FFFFFFF));
  CMailMessage mail;
  const int consumed = mail.Parse(text, length);
  // Parsing never reports more than it was given.
  if (consumed > length) __builtin_trap();
  std::vector<const CMailPart*> leaves;
  mail.ListLeafParts(leaves);
  for (const CMailPart* leaf : leaves) {
    leaf->ContentBytes();
    leaf->NameParameter();
    leaf->FileNameParameter();
  }
  bool ok = false;
  std::string written = mail.Text(&ok);
  if (ok && static_cast<int>(written.size()) != mail.WrittenLength()) __builtin_trap();
  MailRecordLines(std::string_view(text, size));
  return 0;
}
