// Parse time of the MIME reader on large header shapes (run by hand, not a
// test). The reference, in the same run: a plain mail of the same size
// (a few fields, a 7.5 MB text body). Beside it:
//   lines   a header of 7.5 MB of lines without a colon before a last field
//   words   a Subject of unterminated encoded words "=?a?B?x" repeated
//           (400 KB, and 7.5 MB)
// Each case is parsed once; the line gives its size, seconds and the ratio
// to the reference.
//
//   mail_parse_bench [CASE...]   (default: all; names as above, "words" is
//                                 the 400 KB one, "words-big" the 7.5 MB one)
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "client/servers/mail_message.h"

namespace {

constexpr size_t kBig = 7'500'000;

std::string PlainMail() {
  std::string mail = "From: a@b.c\r\nTo: exam@haldenmail.com\r\nSubject: plain\r\n\r\n";
  while (mail.size() < kBig) mail += "a line of ordinary body text, as long as people write them\r\n";
  return mail;
}

std::string LinesMail() {
  std::string mail = "Subject: lines\r\n";
  while (mail.size() < kBig) mail += "no colon on this line\r\n";
  return mail + "To: exam@haldenmail.com\r\n\r\nbody\r\n";
}

std::string WordsMail(size_t size) {
  std::string mail = "Subject: ";
  while (mail.size() < size) mail += "=?a?B?x";
  return mail + "\r\n\r\nbody\r\n";
}

double Seconds(const std::string& mail, size_t& fields) {
  const auto start = std::chrono::steady_clock::now();
  velmora::servers::CMailMessage m;
  m.Parse(mail.data(), static_cast<int>(mail.size()));
  fields = m.m_Fields.size();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> wanted(argv + 1, argv + argc);
  auto want = [&](const char* name) {
    if (wanted.empty()) return true;
    for (const std::string& w : wanted)
      if (w == name) return true;
    return false;
  };
  size_t fields = 0;
  const std::string plain = PlainMail();
  const double reference = Seconds(plain, fields);
  std::printf("%-10s %8s %9s %8s %9s\n", "case", "MB", "seconds", "x plain", "fields");
  std::printf("%-10s %8.2f %9.3f %8.1f %9zu\n", "plain", plain.size() / 1e6, reference, 1.0, fields);
  struct Case {
    const char* name;
    std::string mail;
  };
  std::vector<Case> cases;
  if (want("lines")) cases.push_back({"lines", LinesMail()});
  if (want("words")) cases.push_back({"words", WordsMail(400'000)});
  if (want("words-big")) cases.push_back({"words-big", WordsMail(kBig)});
  for (const Case& c : cases) {
    const double s = Seconds(c.mail, fields);
    std::printf("%-10s %8.2f %9.3f %8.1f %9zu\n", c.name, c.mail.size() / 1e6, s, s / reference, fields);
    std::fflush(stdout);
  }
  return 0;
}
