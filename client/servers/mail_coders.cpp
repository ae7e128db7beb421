/*
 * Converts mail text between raw bytes and coded forms: base64 and quoted-printable for bodies,
 * encoded words for header values. Callers ask a create function for a coder by name; it registers
 * the built-in coders on first use, searches a process-wide list under a mutex and falls back to a
 * basic coder for unknown names. Header decoding reuses the two body decoders, and one shared
 * walker gathers adjacent encoded words before handing on their bytes, either unchanged or
 * converted to GBK. Header encoding cuts a value at the field's delimiters and codes just the
 * pieces with bytes of 0x80 and above.
 */
#include "client/servers/mail_coders.h"

#include <cstdio>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/text/text.h"

namespace velmora::servers {
namespace {

// Indexed by a 6-bit value; Base64Value is the inverse mapping, so the two must change together.
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Senders write the digits of "=XX" in either case.
int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// One mutex guards both lists. It is not recursive, so code that holds it must not call a function
// that takes it again.
struct Registries {
  std::mutex lock;
  std::vector<std::pair<std::string, TransferCoderFactory>> transfer;
  std::vector<std::pair<std::string, FieldCoderFactory>> field;
};

Registries& TheRegistries() {
  static Registries r;
  return r;
}

// Replaces the factory of an entry whose name matches without regard to case, else appends. Names
// thus stay unique and the latest registration wins.
template <typename F>
void Put(std::vector<std::pair<std::string, F>>& list, const std::string& name, F factory) {
  for (auto& entry : list) {
    if (platform::text::EqualsNoCase(entry.first, name)) {
      entry.second = std::move(factory);
      return;
    }
  }
  list.emplace_back(name, std::move(factory));
}

}  // namespace

// Classes are bits that combine: tab is control and space (3), "(" is punctuation and special
// (48). Bytes of 128 and above have no class, so callers see them as neither space nor special.
unsigned char HeaderCharClass(unsigned char c) {
  if (c >= 128) return 0;
  unsigned char k = 0;
  if (c < 32 || c == 127) k |= kCharControl;
  if (c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ') k |= kCharSpace;
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) k |= kCharAlnum;
  if (c > 32 && c < 127 && !(k & kCharAlnum)) k |= kCharPunct;
  static const std::string_view kSpecials = "\"(),.:;<=>@[]\\";
  if (kSpecials.find(static_cast<char>(c)) != std::string_view::npos) k |= kCharSpecial;
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) k |= kCharHex;
  return k;
}

// An upper bound with or without line breaks. For n = 58: 20 groups give 80 characters, plus 2 for
// one full line and 2 for the last line end, 84 in all.
size_t CBase64Coder::MaxEncodedLength(size_t n) const {
  size_t chars = 4 * ((n + 2) / 3);
  return chars + 2 * (chars / 76) + 2;
}

std::string CBase64Coder::Encode(std::string_view in) const {
  std::string out;
  out.reserve(MaxEncodedLength(in.size()));
  size_t lineLength = 0;
  auto put = [&](char c) {
    out += c;
    // lineLength advances just when line breaks are on; otherwise it stays 0 and no CR LF is added
    // here or after the loop.
    if (m_LineBreaks && ++lineLength == 76) {
      out += "\r\n";
      lineLength = 0;
    }
  };
  size_t i = 0;
  for (; i + 3 <= in.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                 static_cast<unsigned char>(in[i + 2]);
    put(kBase64[(v >> 18) & 63]);
    put(kBase64[(v >> 12) & 63]);
    put(kBase64[(v >> 6) & 63]);
    put(kBase64[v & 63]);
  }
  // One or two bytes are left over; the missing ones count as zero bits and "=" fills the group to
  // four characters. "A" (0x41) gives the values 16 and 16, so "QQ==".
  if (size_t rest = in.size() - i) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(in[i + 1]) << 8;
    put(kBase64[(v >> 18) & 63]);
    put(kBase64[(v >> 12) & 63]);
    put(rest == 2 ? kBase64[(v >> 6) & 63] : '=');
    put('=');
  }
  // A last line of exactly 76 characters already got its CR LF in put, which reset lineLength to
  // 0, so none is added twice.
  if (m_LineBreaks && lineLength > 0) out += "\r\n";
  return out;
}

std::string CBase64Coder::Decode(std::string_view in) const {
  std::string out;
  out.reserve(MaxDecodedLength(in.size()));
  unsigned bits = 0;
  int count = 0;
  for (char ch : in) {
    if (ch == '=') break;  // the fill: the data has ended
    int v = Base64Value(static_cast<unsigned char>(ch));
    if (v < 0) continue;  // line ends, blanks and other strays carry nothing
    // count is the number of bits not yet written, at most 6 between characters. "QQ==" brings in
    // 16 and 16: 12 bits holding 1040, and 1040 >> 4 is 0x41; the 4 bits left at the end are
    // discarded. Older bits shift out of the top of the unsigned value without effect.
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

size_t CQuotedPrintableCoder::MaxEncodedLength(size_t n) const { return 3 * n + 6 * (n / 74 + 1); }

std::string CQuotedPrintableCoder::Encode(std::string_view in) const {
  std::string out, line;
  auto flush = [&](bool hard) {
    out += line;
    if (!hard) out += "=\r\n";
    line.clear();
  };
  auto add = [&](const std::string& token) {
    // The limit is 75 because a soft break still adds its "=". The break goes after the last blank
    // when text follows it, and that text moves to the next line; otherwise the whole line is
    // flushed. Tokens arrive whole, so an "=XX" is not split.
    if (line.size() + token.size() > 75) {
      size_t blank = line.find_last_of(" \t");
      if (blank != std::string::npos && blank + 1 < line.size()) {
        std::string rest = line.substr(blank + 1);
        line.erase(blank + 1);
        flush(false);
        line = rest;
      } else {
        flush(false);
      }
    }
    line += token;
  };
  for (size_t i = 0; i < in.size(); ++i) {
    auto c = static_cast<unsigned char>(in[i]);
    // Line ends of the input are copied as they are, and the pending line starts again from empty.
    if (c == '\r' || c == '\n') {
      out += line;
      line.clear();
      out += static_cast<char>(c);
      continue;
    }
    // A dot alone between two CR LF pairs is written "=2E", since SMTP takes such a line as the
    // end of the message.
    bool lone = c == '.' && i >= 2 && in[i - 2] == '\r' && in[i - 1] == '\n' && i + 2 < in.size() &&
                in[i + 1] == '\r' && in[i + 2] == '\n';
    bool blank = c == ' ' || c == '\t';
    // A blank before a CR or at the end of the input is written as "=20" or "=09", because
    // transport may strip trailing white space.
    bool last = i + 1 == in.size() || in[i + 1] == '\r';
    if (!lone && ((c >= '!' && c <= '~' && c != '=') || (blank && !last))) {
      add(std::string(1, static_cast<char>(c)));
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "=%02X", c);
      add(hex);
    }
  }
  out += line;
  return out;
}

std::string CQuotedPrintableCoder::Decode(std::string_view in) const {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '=') {
      out += in[i];
      continue;
    }
    if (i + 2 < in.size()) {
      int h = HexValue(static_cast<unsigned char>(in[i + 1]));
      int l = HexValue(static_cast<unsigned char>(in[i + 2]));
      if (h >= 0 && l >= 0) {
        out += static_cast<char>(h * 16 + l);
        i += 2;
        continue;
      }
    }
    // A soft line break, with any line end.
    if (i + 1 < in.size() && (in[i + 1] == '\r' || in[i + 1] == '\n')) {
      // Skips the line end; the loop's own increment passes the "=".
      i += in[i + 1] == '\r' && i + 2 < in.size() && in[i + 2] == '\n' ? 2 : 1;
      continue;
    }
    // The character after the dropped "=" is copied without being examined, so "==41" becomes
    // "=41" and not "=A". A single "=" at the very end vanishes.
    if (i + 1 < in.size()) out += in[++i];  // "=" before anything else is dropped
  }
  return out;
}

void RegisterTransferCoder(const std::string& name, TransferCoderFactory factory) {
  auto& r = TheRegistries();
  std::lock_guard<std::mutex> lock(r.lock);
  Put(r.transfer, name, std::move(factory));
}

void RegisterFieldCoder(const std::string& fieldName, FieldCoderFactory factory) {
  auto& r = TheRegistries();
  std::lock_guard<std::mutex> lock(r.lock);
  Put(r.field, fieldName, std::move(factory));
}

// Built-ins replace entries of the same name that were registered earlier, so a caller that wants
// its own coder under such a name must call this first and register afterwards.
void RegisterMailCoders() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterTransferCoder("quoted-printable", [] { return std::make_unique<CQuotedPrintableCoder>(); });
    RegisterTransferCoder("base64", [] { return std::make_unique<CBase64Coder>(true); });
    for (const char* name : {"Subject", "Comments", "Content-Description"})
      RegisterFieldCoder(name, [] { return std::make_unique<CPlainValueCoder>(); });
    for (const char* name : {"From", "To", "Resent-To", "Cc", "Resent-Cc", "Bcc", "Resent-Bcc", "Reply-To",
                             "Resent-Reply-To"})
      RegisterFieldCoder(name, [] { return std::make_unique<CAddressValueCoder>(); });
    for (const char* name : {"Content-Type", "Content-Disposition"})
      RegisterFieldCoder(name, [] { return std::make_unique<CParameterValueCoder>(); });
  });
}

std::unique_ptr<CTransferCoder> CreateTransferCoder(std::string_view name) {
  // Must come before the lock is taken: the first call registers through functions that lock the
  // same mutex, and would deadlock under it.
  RegisterMailCoders();
  auto& r = TheRegistries();
  std::lock_guard<std::mutex> lock(r.lock);
  // The factory runs while the lock is held, so it must not register or create coders itself. An
  // empty name skips the search and gets the copying coder.
  for (const auto& entry : r.transfer)
    if (!name.empty() && platform::text::EqualsNoCase(entry.first, name)) return entry.second();
  return std::make_unique<CCopyCoder>();
}

std::unique_ptr<CFieldValueCoder> CreateFieldCoder(std::string_view fieldName) {
  RegisterMailCoders();
  auto& r = TheRegistries();
  std::lock_guard<std::mutex> lock(r.lock);
  for (const auto& entry : r.field)
    if (platform::text::EqualsNoCase(entry.first, fieldName)) return entry.second();
  // The base class has no delimiters, so Encode treats the value of an unknown field as one
  // segment.
  return std::make_unique<CFieldValueCoder>();
}

// One shared object, read by Encode without a lock; a change to it must not run alongside
// encoding.
MailSettings& MailModuleSettings() {
  static MailSettings settings;
  return settings;
}

namespace {

// One encoded word starting at value[pos] ("=?"): its decoded bytes, charset
// and end; false when the text there is no complete encoded word. lastClose
// is where the value's last "?=" begins (npos for none): a word that would
// open after it cannot close, and is refused without looking, so that many
// unclosed words take linear time.
bool ReadEncodedWord(std::string_view value, size_t pos, size_t lastClose, std::string& decoded,
                     std::string& charset, size_t& end) {
  size_t q1 = value.find('?', pos + 2);
  // After the charset there must be exactly one letter between two question marks, which puts the
  // coded text at q1 + 3.
  if (q1 == std::string_view::npos || q1 + 2 >= value.size() || value[q1 + 2] != '?') return false;
  const char kind = value[q1 + 1];
  if (kind != 'B' && kind != 'b' && kind != 'Q' && kind != 'q') return false;
  if (lastClose == std::string_view::npos || lastClose < q1 + 3) return false;
  // The search starts after the second "?" so that in "=?x?Q?=41?=" the "?=" formed by that mark
  // and the first "=" of the text is not taken for the close.
  size_t close = value.find("?=", q1 + 3);
  if (close == std::string_view::npos) return false;
  std::string_view text = value.substr(q1 + 3, close - q1 - 3);
  if (kind == 'B' || kind == 'b') decoded = CBase64Coder(false).Decode(text);
  else decoded = CQuotedPrintableCoder().Decode(text);
  // An RFC 2231 language ("UTF-8*zh-CN") says nothing about the bytes.
  const std::string_view named = value.substr(pos + 2, q1 - pos - 2);
  charset = std::string(named.substr(0, named.find('*')));
  end = close + 2;
  return true;
}

}  // namespace

namespace {

// Walks the value: the decoded bytes of each run of adjacent encoded words
// in one charset go to onWord together with that charset (senders cut long
// texts into words by bytes, inside a character), other text is copied;
// white space between two words is dropped.
template <typename OnWord>
std::string DecodeWords(std::string_view value, OnWord onWord) {
  std::string out;
  std::string run, runCharset;
  auto flush = [&] {
    if (!run.empty() || !runCharset.empty()) onWord(out, run, runCharset);
    run.clear();
    runCharset.clear();
  };
  bool afterWord = false;
  const size_t lastClose = value.rfind("?=");
  size_t pos = 0;
  while (pos < value.size()) {
    if (value.compare(pos, 2, "=?") == 0) {
      std::string decoded, cs;
      size_t end;
      if (ReadEncodedWord(value, pos, lastClose, decoded, cs, end)) {
        // A word in the same charset right after another extends the run, so a character cut
        // between the two is whole again before conversion. A change of charset hands over the old
        // run first.
        if (!afterWord || !platform::text::EqualsNoCase(cs, runCharset)) {
          flush();
          runCharset = cs;
        }
        run += decoded;
        pos = end;
        afterWord = true;
        continue;
      }
    }
    auto c = static_cast<unsigned char>(value[pos]);
    if (afterWord && (HeaderCharClass(c) & kCharSpace)) {
      // White space between two encoded words is dropped.
      size_t next = pos;
      while (next < value.size() && (HeaderCharClass(static_cast<unsigned char>(value[next])) & kCharSpace)) ++next;
      std::string d, cs;
      size_t e;
      // This only looks ahead. The word is read again at the top of the loop, with afterWord still
      // true, so it can join the current run.
      if (next < value.size() && value.compare(next, 2, "=?") == 0 && ReadEncodedWord(value, next, lastClose, d, cs, e)) {
        pos = next;
        continue;
      }
      flush();
      out.append(value.substr(pos, next - pos));
      pos = next;
      afterWord = false;
      continue;
    }
    // The run's bytes must go out before the plain character that follows them.
    if (afterWord) flush();
    afterWord = false;
    out += value[pos++];
  }
  flush();
  return out;
}

}  // namespace

std::string CFieldValueCoder::Decode(std::string_view value, std::string& charset) const {
  charset.clear();
  bool haveCharset = false;
  return DecodeWords(value, [&](std::string& out, const std::string& decoded, const std::string& cs) {
    if (!haveCharset) {
      charset = cs;
      haveCharset = true;
    }
    out += decoded;
  });
}

std::string DecodeWordsToGbk(std::string_view value) {
  return DecodeWords(value, [](std::string& out, const std::string& decoded, const std::string& cs) {
    std::optional<std::string> gbk = platform::text::CharsetToGbkLossy(decoded, cs);
    out += gbk ? *gbk : decoded;
  });
}

// pos must not exceed value.size(), or compare throws. The word is fully decoded just to find its
// end; the bytes are dropped.
size_t EncodedWordEnd(std::string_view value, size_t pos, size_t lastClose) {
  std::string decoded, charset;
  size_t end;
  if (value.compare(pos, 2, "=?") != 0 || !ReadEncodedWord(value, pos, lastClose, decoded, charset, end))
    return std::string_view::npos;
  return end;
}

// An empty charset falls back to the module default; if that is empty too, the value is returned
// as it is.
std::string CFieldValueCoder::Encode(std::string_view value, const std::string& charset) const {
  const MailSettings& settings = MailModuleSettings();
  std::string cs = charset.empty() ? settings.defaultCharset : charset;
  if (cs.empty() && !settings.autoFolding) return std::string(value);
  if (cs.empty()) return std::string(value);
  // Cut at the delimiters outside quoted strings, comments and addresses.
  std::vector<std::string> segments(1);
  int paren = 0;
  bool quoted = false, angle = false;
  std::string_view delims = Delimiters();
  for (char ch : value) {
    // A delimiter stays at the end of its segment, so joining the segments gives back the value.
    // `"Doe, J" <a@b>, c` is cut once, after the second comma.
    segments.back() += ch;
    if (ch == '"' && !paren) quoted = !quoted;
    else if (!quoted && ch == '(') ++paren;
    else if (!quoted && ch == ')' && paren) --paren;
    else if (!quoted && !paren && ch == '<') angle = true;
    else if (!quoted && !paren && ch == '>') angle = false;
    else if (!quoted && !paren && !angle && delims.find(ch) != std::string_view::npos) segments.emplace_back();
  }
  std::string out;
  for (const std::string& seg : segments) {
    size_t high = 0;
    for (char ch : seg) high += static_cast<unsigned char>(ch) >= 0x80;
    if (high == 0) {
      out += seg;
      continue;
    }
    size_t n = seg.size();
    // Base64 is chosen when it is shorter than quoted-printable's estimate (two extra characters
    // per high byte) and high bytes exceed a fifth of the segment. With 4 bytes, all high, 8 < 12
    // picks B; with 10 bytes, 2 of them high, 16 is not below 14 and Q is used.
    bool useB = 4 * ((n + 2) / 3) < n + 2 * high && n < 5 * high;
    // RFC 2047 limits an encoded word to 75 characters, and its marks take 7, which leaves 68 for
    // charset and text. The floor of 4 still fits one base64 group or one "=XX".
    size_t room = cs.size() < 68 ? 68 - cs.size() : 4;
    std::vector<std::string> words;
    if (useB) {
      // A multiple of three bytes, so only the last word can carry "=" fill. For "GB2312" room is
      // 62 and the chunk 45 bytes, or 60 characters.
      size_t chunk = std::max<size_t>(3, (room / 4) * 3);
      for (size_t i = 0; i < n; i += chunk)
        words.push_back("=?" + cs + "?B?" + CBase64Coder(false).Encode(std::string_view(seg).substr(i, chunk)) + "?=");
    } else {
      std::string word;
      for (char ch : seg) {
        auto c = static_cast<unsigned char>(ch);
        std::string piece(1, ch);
        // "?" and "=" would upset the word's own syntax, and other readers take "_" for a space,
        // so all three are written in hexadecimal, as are blanks.
        if (c < '!' || c > '~' || c == '=' || c == '?' || c == '_') {
          char hex[4];
          std::snprintf(hex, sizeof hex, "=%02X", c);
          piece = hex;
        }
        if (word.size() + piece.size() > room) {
          words.push_back("=?" + cs + "?Q?" + word + "?=");
          word.clear();
        }
        word += piece;
      }
      if (!word.empty()) words.push_back("=?" + cs + "?Q?" + word + "?=");
    }
    for (size_t i = 0; i < words.size(); ++i) {
      // The blank only separates the words; DecodeWords drops it again, while blanks of the text
      // itself are inside the words.
      if (i) out += ' ';
      out += words[i];
    }
  }
  return out;
}

}  // namespace velmora::servers
