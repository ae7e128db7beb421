// The MIME reader of the simulated mail servers: a mail as header fields and
// a tree of body parts with decoded contents.
//
// Lines end in CR LF, a lone LF or a lone CR, mixed as senders write them.
// A header field runs to the first line end that is not followed by a
// blank or a tab (folded lines stay in the value), or to the end of a text
// cut off inside it; its value is stored after the field coder of its name
// decoded encoded words. The header ends at an empty line; a line that is
// no field ("name:") is a field without a name when a field follows it
// before that, else it begins the body (its sender left out the empty line). A
// multipart part's children are found by its delimiter lines: a whole line
// of "--" boundary, for the close delimiter "--" boundary "--", then
// optional blanks (RFC 2046); the line end before a delimiter belongs to
// it. An empty line between two delimiter lines is an empty part (no
// fields, no content); a truncated multipart is taken as far as it goes.
// Parsing never throws, never fails on a non-empty text and never reads
// outside the given text; multiparts nested deeper than kMaxPartDepth are
// kept unparsed as leaves holding their text, as is a multipart without a
// boundary or a delimiter.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::servers {

class CMailField {
 public:
  std::string m_Name;     // as written, without the colon
  std::string m_Value;    // after field decoding
  std::string m_Charset;  // of the first encoded word, or empty
  std::string m_RawValue;  // as written, before decoding; empty for a field made in code

  // Bytes consumed (through the field's line end), 0 when the text is empty
  // or begins with a line end (the header has ended).
  int Parse(const char* text, int length);
  // The value of a parameter ("; attribute=value", blanks allowed around
  // the "="); false when absent. Parameters are read from the value as
  // written: a quoted value keeps what its backslashes escape (RFC 822
  // quoted-pairs; a GBK character whose second byte is a backslash stays
  // whole) and loses the line ends of its folding; an unquoted one
  // ends at a blank or a special other than the period, an encoded word
  // counting as one piece. Encoded words in the value are decoded, each
  // converted from its charset to GBK. Without a plain parameter, RFC 2231
  // forms count: "attribute*=" charset'language'percent-encoded text, or
  // pieces "attribute*0", "attribute*1*" ... joined in number order (those
  // ending in "*" percent-encoded); text in a named charset is converted to
  // GBK.
  bool ParameterText(std::string_view attribute, std::string& value) const;
  int WrittenLength() const;
  // Bytes written, 0 when the buffer is too small.
  int Write(char* buffer, int size) const;
  std::string Text() const;
};

// Media-type indexes; only kMediaText and kMediaMultipart change behaviour.
enum : int {
  kMediaText = 0,
  kMediaImage = 1,
  kMediaAudio = 2,
  kMediaVideo = 3,
  kMediaApplication = 4,
  kMediaMultipart = 5,
  kMediaMessage = 6,
  kMediaOther = 7,
};

class CMailHeader {
 public:
  virtual ~CMailHeader() = default;
  virtual void Reset();
  virtual int WrittenLength() const;
  virtual int Write(char* buffer, int size) const;
  // Bytes consumed including the empty line: where the body begins.
  virtual int Parse(const char* text, int length);

  const CMailField* LookupField(std::string_view name) const;
  // The field's value, or nullptr.
  const std::string* FieldText(std::string_view name) const;
  int MediaTypeIndex() const;
  std::string MainTypeText() const;
  std::string NameParameter() const;
  std::string BoundaryText() const;
  std::string FileNameParameter() const;

  std::vector<CMailField> m_Fields;

 protected:
  std::string HeaderText() const;
};

class CMailPart : public CMailHeader {
 public:
  static constexpr int kMaxPartDepth = 32;

  ~CMailPart() override = default;
  void Reset() override;
  int WrittenLength() const override;
  // Bytes written, -1 for a multipart part without a boundary; a buffer that
  // is too small ends the output early.
  int Write(char* buffer, int size) const override;
  // Bytes consumed, 0 for an empty text.
  int Parse(const char* text, int length) override;

  std::string_view ContentBytes() const { return m_Content; }
  // The leaves in document order (parts that are no multipart, and
  // multiparts kept unparsed); returns how many were appended.
  int ListLeafParts(std::vector<const CMailPart*>& leaves) const;
  CMailPart* AddPart(std::string_view mainType, const CMailPart* insertAfter = nullptr);
  bool RemovePart(const CMailPart* part);
  void RemoveAllParts();
  const std::vector<std::unique_ptr<CMailPart>>& Parts() const { return m_Parts; }
  // The whole part as text (what Write produces); empty with ok false for a
  // multipart part without a boundary.
  std::string Text(bool* ok = nullptr) const;

 protected:
  int ParseAt(const char* text, int length, int depth);

  std::string m_Content;
  std::vector<std::unique_ptr<CMailPart>> m_Parts;
  bool m_Split = false;  // parsed as a multipart: a delimiter line was found
};

class CMailMessage : public CMailPart {
 public:
  ~CMailMessage() override = default;
};

// A new part for a main type (a plain CMailPart: no body types are
// registered).
std::unique_ptr<CMailPart> NewPartForType(std::string_view mainType);

}  // namespace velmora::servers
