// Transfer codings and header-field codings of the MIME reader.
//
// Transfer coders by Content-Transfer-Encoding name (compared without regard
// to case): "base64" and "quoted-printable"; any other name, and an absent
// one, copies bytes unchanged (a mail without the field is 7bit text).
//
// Field coders by field name decode RFC 2047 encoded words
// ("=?charset?B|Q?text?="): B with base64, Q with the quoted-printable
// decoder ("_" stays "_"); white space between two encoded words is
// dropped; other text is copied; the charset of the first encoded word is
// reported, without an RFC 2231 language ("UTF-8*zh-CN" is "UTF-8"). Encoding writes segments that hold bytes of 0x80 and above as
// encoded words in the field's charset; without a charset the value is
// copied unchanged.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace velmora::servers {

// Character classes of the 128 ASCII codes used by the header parser.
enum : unsigned char {
  kCharControl = 1,
  kCharSpace = 2,
  kCharAlnum = 4,
  kCharPunct = 16,
  kCharSpecial = 32,
  kCharHex = 64,
};
unsigned char HeaderCharClass(unsigned char c);

class CTransferCoder {
 public:
  virtual ~CTransferCoder() = default;
  virtual size_t MaxEncodedLength(size_t n) const = 0;
  virtual size_t MaxDecodedLength(size_t n) const = 0;
  virtual std::string Encode(std::string_view in) const = 0;
  virtual std::string Decode(std::string_view in) const = 0;
};

class CCopyCoder : public CTransferCoder {
 public:
  size_t MaxEncodedLength(size_t n) const override { return n; }
  size_t MaxDecodedLength(size_t n) const override { return n; }
  std::string Encode(std::string_view in) const override { return std::string(in); }
  std::string Decode(std::string_view in) const override { return std::string(in); }
};

class CBase64Coder : public CTransferCoder {
 public:
  explicit CBase64Coder(bool lineBreaks = true) : m_LineBreaks(lineBreaks) {}
  size_t MaxEncodedLength(size_t n) const override;
  size_t MaxDecodedLength(size_t n) const override { return 3 * n / 4 + 2; }
  // Standard alphabet with "=" fill; CR LF after every 76 characters and at
  // the end of a non-empty last line when line breaks are on.
  std::string Encode(std::string_view in) const override;
  // Passes over characters outside the alphabet (line ends, blanks);
  // stops at the "=" fill.
  std::string Decode(std::string_view in) const override;

 private:
  bool m_LineBreaks;
};

class CQuotedPrintableCoder : public CTransferCoder {
 public:
  size_t MaxEncodedLength(size_t n) const override;
  size_t MaxDecodedLength(size_t n) const override { return n; }
  std::string Encode(std::string_view in) const override;
  // "=XX" (hexadecimal digits in either case) to a byte, "=" and a line end
  // (CR LF, LF or CR) removed, "=" before anything else dropped.
  std::string Decode(std::string_view in) const override;
};

// Registers the built-in coders (once; later calls do nothing).
void RegisterMailCoders();
using TransferCoderFactory = std::function<std::unique_ptr<CTransferCoder>()>;
void RegisterTransferCoder(const std::string& name, TransferCoderFactory factory);
// Never null.
std::unique_ptr<CTransferCoder> CreateTransferCoder(std::string_view name);

class CFieldValueCoder {
 public:
  virtual ~CFieldValueCoder() = default;
  // Decodes encoded words; charset receives the first word's charset.
  std::string Decode(std::string_view value, std::string& charset) const;
  // Encodes a value for writing.
  std::string Encode(std::string_view value, const std::string& charset) const;

 protected:
  // Characters at which the value is cut into segments for encoding.
  virtual std::string_view Delimiters() const { return {}; }
};

class CPlainValueCoder : public CFieldValueCoder {};
class CAddressValueCoder : public CFieldValueCoder {
 protected:
  std::string_view Delimiters() const override { return ",:"; }
};
class CParameterValueCoder : public CFieldValueCoder {
 protected:
  std::string_view Delimiters() const override { return ";"; }
};

// A parameter's value with its encoded words decoded as Decode does, the
// bytes of each run of adjacent words in one charset converted together
// from that charset to GBK (a word may end inside a character; text in a
// charset iconv does not know keeps its bytes).
std::string DecodeWordsToGbk(std::string_view value);
// The end of the encoded word that begins at value[pos], npos when none
// does; lastClose is where the value's last "?=" begins (value.rfind("?="),
// found once for many calls).
size_t EncodedWordEnd(std::string_view value, size_t pos, size_t lastClose);

using FieldCoderFactory = std::function<std::unique_ptr<CFieldValueCoder>()>;
void RegisterFieldCoder(const std::string& fieldName, FieldCoderFactory factory);
std::unique_ptr<CFieldValueCoder> CreateFieldCoder(std::string_view fieldName);

// Module-wide settings of the writing side (nothing in the system changes
// them): the default charset for encoding (empty) and automatic folding
// (off).
struct MailSettings {
  std::string defaultCharset;
  bool autoFolding = false;
};
MailSettings& MailModuleSettings();

}  // namespace velmora::servers
