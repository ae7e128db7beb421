#include "client/servers/mail_message.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "client/servers/mail_coders.h"
#include "client/servers/mail_records.h"
#include "client/servers/servers_testing.h"
#include "tests/testkit/hex_text.h"

namespace velmora::servers {
namespace {

using namespace velmora::servers::testing;

std::string Hex(std::string_view s) {
  const std::string hex = velmora::test::Hex(s);
  return hex.empty() ? "-" : hex;
}

// The same dump as the Python reference prints.
std::string Dump(const CMailMessage& m) {
  std::string out;
  for (const char* name : {"Subject", "From", "To"}) {
    const std::string* v = m.FieldText(name);
    out += std::string("FIELD ") + name + " " + (v ? Hex(*v) : "-") + "\n";
  }
  std::vector<const CMailPart*> leaves;
  m.ListLeafParts(leaves);
  static const char* kTypes[] = {"text", "image", "audio", "video", "application", "multipart", "message", "x"};
  for (size_t i = 0; i < leaves.size(); ++i) {
    std::string name = leaves[i]->NameParameter();
    if (name.empty()) name = leaves[i]->FileNameParameter();
    std::string main = leaves[i]->MainTypeText();
    for (auto& c : main) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    (void)kTypes;
    out += "LEAF " + std::to_string(i) + " " + main + " " + Hex(name) + " " + Hex(leaves[i]->ContentBytes()) + "\n";
  }
  return out;
}

// Real-world shaped mails, all within what both readers agree on.
const char* const kMails[] = {
    // Plain text without a transfer encoding (7bit).
    "From: Zhang <zhang@example.org>\r\nTo: exam@haldenmail.com\r\nSubject: hello\r\n\r\nline one\r\nline two\r\n",
    // GBK subject as two base64 words on folded lines, QP body.
    "From: =?gb2312?B?1cXI/Q==?= <z@example.org>\r\nTo: exam@haldenmail.com\r\n"
    "Subject: =?gb2312?B?suLK1A==?=\r\n =?gb2312?B?08q8/g==?=\r\nContent-Type: text/plain; charset=gb2312\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n\r\n=C4=E3=BA=C3 a=3Db=\r\n end\r\n",
    // UTF-8 header words (B and Q), base64 body.
    "Subject: =?UTF-8?B?5rWL6K+V?= and =?utf-8?Q?caf=C3=A9?=\r\nFrom: a@b.c\r\nContent-Type: text/plain; "
    "charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n5L2g5aW977yM5LiW55WM\r\n",
    // multipart/mixed: alternative (plain, html) then an attachment named by
    // filename only, as Outlook Express writes it.
    "From: a@b.c\r\nTo: exam@haldenmail.com\r\nSubject: report\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed;\r\n\tboundary=\"----=_NextPart_000_0007_01\"\r\n\r\n"
    "This is a multi-part message in MIME format.\r\n\r\n------=_NextPart_000_0007_01\r\n"
    "Content-Type: multipart/alternative;\r\n\tboundary=\"----=_NextPart_001_0008_01\"\r\n\r\n\r\n"
    "------=_NextPart_001_0008_01\r\nContent-Type: text/plain;\r\n\tcharset=\"gb2312\"\r\n"
    "Content-Transfer-Encoding: base64\r\n\r\nxOO6ww==\r\n\r\n------=_NextPart_001_0008_01\r\n"
    "Content-Type: text/html;\r\n\tcharset=\"gb2312\"\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
    "<p>=C4=E3=BA=C3</p>\r\n\r\n------=_NextPart_001_0008_01--\r\n\r\n------=_NextPart_000_0007_01\r\n"
    "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
    "Content-Disposition: attachment;\r\n\tfilename=\"data.xls\"\r\n\r\nAAECAwQ=\r\n\r\n"
    "------=_NextPart_000_0007_01--\r\n",
    // An image first, then an attachment with a GBK encoded-word name.
    "Subject: pic\r\nContent-Type: Multipart/Mixed; boundary=abc\r\n\r\n--abc\r\nContent-Type: image/png; "
    "name=\"a.png\"\r\nContent-Transfer-Encoding: base64\r\n\r\niVBORw0KGgo=\r\n--abc\r\n"
    "Content-Type: application/msword; name=\"=?gb2312?B?zsS8/g==?=.doc\"\r\n"
    "Content-Transfer-Encoding: base64\r\n\r\n0M8R4A==\r\n--abc--\r\n",
    // An unquoted file name with a period.
    "Subject: clip\r\nContent-Type: multipart/mixed; boundary=zz\r\n\r\n--zz\r\nContent-Type: text/plain\r\n\r\n"
    "see clip\r\n--zz\r\nContent-Type: video/mpeg; name=clip.mpg\r\nContent-Transfer-Encoding: base64\r\n\r\n"
    "AAAA\r\n--zz--\r\n",
    // The inner boundary begins with the outer one ("b10" after "b1"), and a
    // delimiter line carries blanks before its end.
    "Subject: nest\r\nContent-Type: multipart/mixed; boundary=b1\r\n\r\n--b1\r\n"
    "Content-Type: multipart/alternative; boundary=b10\r\n\r\n--b10\r\nContent-Type: text/plain\r\n\r\n"
    "one\r\n--b10\r\nContent-Type: text/html\r\n\r\n<p>two</p>\r\n--b10--\r\n--b1 \t\r\n"
    "Content-Type: text/plain\r\n\r\nthree\r\n--b1--\r\n",
    // A text line that begins with the delimiter and goes on is text.
    "Subject: prefix\r\nContent-Type: multipart/mixed; boundary=b1\r\n\r\n--b1\r\nContent-Type: text/plain\r\n\r\n"
    "one\r\n--b10 stays text\r\n--b1x\r\ntwo\r\n--b1\r\nContent-Type: text/html\r\n\r\n<p>3</p>\r\n--b1--\r\n",
    // A text line that begins with the close delimiter and goes on is text:
    // the attachment after it stays; a close delimiter with blanks after it
    // ends the multipart before its epilogue.
    "Subject: close\r\nContent-Type: multipart/mixed; boundary=b1\r\n\r\n--b1\r\nContent-Type: text/plain\r\n\r\n"
    "one\r\n--b1--please keep this line\r\n--b1\r\nContent-Type: application/octet-stream; name=\"a.bin\"\r\n"
    "Content-Transfer-Encoding: base64\r\n\r\nAAEC\r\n--b1-- \t\r\nepilogue\r\n--b1\r\nnot a part\r\n",
    // An empty line between two delimiter lines is an empty part; two
    // delimiter lines in a row have no part between them.
    "Subject: empty\r\nContent-Type: multipart/mixed; boundary=b1\r\n\r\n--b1\r\n\r\n--b1\r\n--b1\r\n"
    "Content-Type: text/html\r\n\r\n<p>x</p>\r\n--b1\r\nContent-Type: text/plain\r\n\r\n--b1--\r\n",
    // RFC 2231 names as mail programs write them: UTF-8 in one piece,
    // continued in pieces (encoded and plain mixed), GBK in Content-Type.
    "Subject: names\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\n"
    "see files\r\n--b\r\nContent-Type: application/vnd.ms-excel\r\nContent-Transfer-Encoding: base64\r\n"
    "Content-Disposition: attachment; filename*=UTF-8''%E6%88%90%E7%BB%A9%E5%8D%95.xlsx\r\n\r\nAAEC\r\n--b\r\n"
    "Content-Type: application/msword\r\nContent-Disposition: attachment;\r\n filename*0*=UTF-8''%E6%88%90;\r\n"
    " filename*1*=%E7%BB%A9;\r\n filename*2=\".doc\"\r\n\r\nxx\r\n--b\r\n"
    "Content-Type: application/octet-stream; name*=GBK''%B4%F0%B0%B8.txt\r\n\r\nans\r\n--b--\r\n",
    // Blanks around the "=" of the boundary.
    "Subject: spaced\r\nContent-Type: multipart/mixed; boundary = \"sp\"\r\n\r\n--sp\r\nContent-Type: text/plain\r\n\r\n"
    "the text\r\n--sp\r\nContent-Type: application/zip; name=\"a.zip\"\r\n\r\nPK\r\n--sp--\r\n",    // One name as encoded words (RFC 2047) and as RFC 2231, GBK and UTF-8
    // words in one name, an encoded word unquoted.
    "Subject: one name\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\n"
    "see\r\n--b\r\nContent-Type: application/vnd.ms-excel; name=\"=?UTF-8?B?5oiQ57up5Y2VLnhsc3g=?=\"\r\n\r\nAAEC\r\n"
    "--b\r\nContent-Type: application/vnd.ms-excel\r\n"
    "Content-Disposition: attachment; filename*=UTF-8''%E6%88%90%E7%BB%A9%E5%8D%95.xlsx\r\n\r\nAAEC\r\n--b\r\n"
    "Content-Type: application/msword; name=\"=?gb2312?B?zsS8/g==?= =?utf-8?B?5Yiw?=.doc\"\r\n\r\nxx\r\n--b\r\n"
    "Content-Type: application/msword; name==?utf-8?B?5Yiw?=.doc\r\n\r\nxx\r\n--b--\r\n",
    // A name with a character GBK lacks (U+4DAE) in UTF-16, GB18030 and UTF-8,
    // as RFC 2231 and as encoded words.
    "Subject: lacks\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: application/msword\r\n"
    "Content-Disposition: attachment; filename*=UTF-16''%FE%FF%52%18%4D%AE%62%10%7E%E9%00.%00d%00o%00c\r\n\r\nxx\r\n"
    "--b\r\nContent-Type: application/msword\r\n"
    "Content-Disposition: attachment; filename*=GB18030''%C1%F5%FE%9F%B3%C9%BC%A8.doc\r\n\r\nxx\r\n"
    "--b\r\nContent-Type: application/msword; name=\"=?utf-8?B?5YiY5Lau5oiQ57upLmRvYw==?=\"\r\n\r\nxx\r\n"
    "--b\r\nContent-Type: application/msword; name=\"=?gb18030?B?wfX+n7PJvKguZG9j?=\"\r\n\r\nxx\r\n--b--\r\n",
    // Quoted-pairs, a folded quoted name, line ends encoded in a name.
    "Subject: quoting\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n"
    "Content-Disposition: inline\r\n\r\nq\r\n--b\r\nContent-Type: application/octet-stream\r\n"
    "Content-Disposition: attachment; filename=\"a\\\"b.txt\"\r\n\r\nxx\r\n--b\r\n"
    "Content-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"a\\\\b\\c.txt\"\r\n\r\nxx\r\n"
    "--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"long\r\n name.doc\"\r\n"
    "\r\nxx\r\n--b\r\nContent-Type: application/octet-stream\r\n"
    "Content-Disposition: attachment; filename*=UTF-8''a.txt%0D%0AMAIL_SUBJECT%3Aforged\r\n\r\nxx\r\n--b--\r\n",
};

// What real senders write beyond the CR LF rule book: each must lose
// nothing Python's reader keeps.
std::vector<std::string> LooseMails() {
  const std::string mixed =
      "Subject: s\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\npre\r\n--b\r\nContent-Type: text/plain\r\n\r\n"
      "one\r\n--b\r\nContent-Type: text/html\r\n\r\n<p>two</p>\r\n--b\r\nContent-Type: application/octet-stream; "
      "name=\"a.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\nAAEC\r\n--b--\r\n";
  auto replaced = [&](std::string_view from, std::string_view to) {
    std::string out = mixed;
    for (size_t p = out.find(from); p != std::string::npos; p = out.find(from, p + to.size())) out.replace(p, from.size(), to);
    return out;
  };
  return {
      replaced("\r\n", "\n"),                                  // every line ends in LF (Unix senders)
      replaced("\r\n", "\r"),                                  // in CR (old Macintosh senders)
      replaced("one\r\n--b\r\n", "one\r\n--b\n"),              // one delimiter line ends in LF alone
      replaced("text/plain\r\n\r\none\r\n", "text/plain\r\n"),  // a header runs into the next delimiter
      replaced("text/plain\r\n\r\none", "text/plain\r\none"),     // a header without its empty line
      mixed.substr(0, mixed.find("name=") + 2),                 // cut off inside a part's header
      "Subject: s\r\nContent-Transfer-Encoding: base64\r\n\r\nQUJD REVG\tR0hJ\r\n",
      "Subject: s\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
      "caf=c3=a9 =3d=3D end=\r\nx\r\n",
      "Subject: s\nContent-Transfer-Encoding: quoted-printable\n\nsoft=\nbreak\n",
      "From a@b.c Mon Jan  1 2024\r\nSubject: s\r\n\r\nbody\r\n",  // a mailbox's envelope line
      "Subject: no end",
      "=?x?B?",  // no header at all: all body
  };
}

// Multiparts nested `levels` deep (boundaries of one width), a text and an
// attachment at the bottom.
std::string NestedMail(int levels) {
  std::string mail = "Subject: deep\r\n", tail;
  for (int i = 0; i < levels; ++i) {
    char boundary[8];
    std::snprintf(boundary, sizeof boundary, "b%04d", i);
    mail += std::string("Content-Type: multipart/mixed; boundary=") + boundary + "\r\n\r\n--" + boundary + "\r\n";
    tail = "\r\n--" + std::string(boundary) + "--" + tail;
  }
  return mail + "Content-Type: multipart/mixed; boundary=z\r\n\r\n--z\r\nContent-Type: text/plain\r\n\r\nbottom\r\n"
                "--z\r\nContent-Type: application/zip; name=\"deep.zip\"\r\n\r\nPK\r\n--z--" +
         tail + "\r\n";
}

TEST(MailMessage, AgreesWithPythonEmailPackage) {
  velmora::test::TempRoot root;
  int i = 0;
  std::vector<std::string> mails(std::begin(kMails), std::end(kMails));
  // As deep as parts are read (the bottom multipart at the limit's depth).
  mails.push_back(NestedMail(CMailPart::kMaxPartDepth - 1));
  for (std::string& loose : LooseMails()) mails.push_back(std::move(loose));
  for (const std::string& text : mails) {
    const char* mail = text.c_str();
    auto path = root.root() / ("mail" + std::to_string(i++) + ".eml");
    velmora::test::WriteFile(path, mail);
    std::string want;
    ASSERT_EQ(velmora::test::Run({velmora::test::Python(), PeerScript("mime_dump.py"), path.string()}, &want), 0);
    CMailMessage m;
    EXPECT_GT(m.Parse(mail, static_cast<int>(std::strlen(mail))), 0);
    EXPECT_EQ(Dump(m), want) << mail;
  }
}

TEST(MailMessage, FieldsParametersAndMediaTypes) {
  const char* mail = "Subject: =?gb2312?B?suLK1A==?= =?gb2312?B?08q8/g==?=\r\nX-A: 1\r\nX-A: 2\r\n"
                     "Content-Type: video/mpeg; name=clip.mpg\r\n\r\nbody";
  CMailMessage m;
  ASSERT_GT(m.Parse(mail, static_cast<int>(std::strlen(mail))), 0);
  EXPECT_EQ(*m.FieldText("subject"), "\xB2\xE2\xCA\xD4\xD3\xCA\xBC\xFE");
  EXPECT_EQ(m.LookupField("Subject")->m_Charset, "gb2312");
  EXPECT_EQ(m.m_Fields.size(), 4u);  // duplicates stay
  EXPECT_EQ(m.MediaTypeIndex(), kMediaOther);
  EXPECT_EQ(m.NameParameter(), "clip.mpg");
  EXPECT_EQ(m.ContentBytes(), "body");
}

// Header shapes that once took quadratic time (the figures are in
// mail_parse_bench); their results on large inputs.
TEST(MailMessage, LargeHeaderShapesKeepTheirResults) {
  // Lines without a colon before a last field are fields without a name.
  constexpr int kLines = 300'000;
  std::string mail = "Subject: lines\r\n";
  for (int i = 0; i < kLines; ++i) mail += "no colon here\r\n";
  mail += "To: exam@haldenmail.com\r\n\r\nbody\r\n";
  CMailMessage m;
  ASSERT_EQ(m.Parse(mail.data(), static_cast<int>(mail.size())), static_cast<int>(mail.size()));
  ASSERT_EQ(m.m_Fields.size(), static_cast<size_t>(kLines) + 2);
  EXPECT_EQ(m.m_Fields[1].m_Name, "");
  EXPECT_EQ(m.m_Fields[kLines].m_Value, "no colon here");
  EXPECT_EQ(*m.FieldText("To"), "exam@haldenmail.com");
  EXPECT_EQ(m.ContentBytes(), "body\r\n");
  // Encoded words that never close are text, copied unchanged.
  std::string words;
  while (words.size() < 4'000'000) words += "=?a?B?x";
  mail = "Subject: " + words + "\r\n\r\nbody\r\n";
  CMailMessage w;
  ASSERT_EQ(w.Parse(mail.data(), static_cast<int>(mail.size())), static_cast<int>(mail.size()));
  EXPECT_TRUE(*w.FieldText("Subject") == words);
  EXPECT_EQ(w.LookupField("Subject")->m_Charset, "");
  // A closing "?=" at the very end makes the first of them one word running
  // to it (as Python reads it); its base64 text stops at the first "=".
  std::string cs;
  EXPECT_EQ(CFieldValueCoder().Decode("=?a?B?QUJD=?a?B?x=?a?B?x?=", cs), "ABC");
  EXPECT_EQ(cs, "a");
}

// Mail programs cut a long name into encoded words by bytes, inside a
// character: 成绩.doc in UTF-8 (B and Q), GBK cut between the two bytes of
// a character and UTF-16BE at an odd byte; a charset with an RFC 2231
// language names its bytes all the same. Each is recorded 成绩.doc, as
// Python's decode_header and make_header read the words without a language.
TEST(MailMessage, NamesCutInsideACharacter) {
  const std::vector<std::string> names = {
      "=?UTF-8?B?5oiQ5w==?= =?UTF-8?B?u6kuZG9j?=",
      "=?UTF-8?Q?=E6=88=90=E7?= =?utf-8?Q?=BB=A9.doc?=",
      "=?GBK?B?s8m8?= =?gbk?B?qC5kb2M=?=",
      "=?GBK?Q?=B3?=\r\n =?GBK?Q?=C9=BC=A8.doc?=",
      "=?UTF-16BE?B?YhB+?= =?UTF-16BE?B?6QAuAGQAbwBj?=",
      "=?UTF-8*zh-CN?B?5oiQ57upLmRvYw==?=",
      "=?utf-8*zh-cn?Q?=E6=88=90=E7?= =?UTF-8*zh-CN?B?u6kuZG9j?=",
  };
  const std::string want = "Attachment_File_Name::成绩.doc\r\n";
  std::string mail = "Subject: s\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n";
  for (const std::string& name : names)
    mail += "--b\r\nContent-Type: application/msword; name=\"" + name + "\"\r\n\r\nxx\r\n";
  mail += "--b--\r\n";
  std::vector<std::string> lines = MailRecordLines(mail);
  ASSERT_EQ(lines.size(), names.size() + 1);
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(lines[i + 1], want) << names[i];
  // The reference reader agrees where it knows the charset.
  std::string out;
  std::vector<std::string> command = {velmora::test::Python(), "-c",
                                      "import sys\nfrom email.header import decode_header, make_header\n"
                                      "for raw in sys.argv[1:]:\n"
                                      "    print(str(make_header(decode_header(raw))).encode('gbk').hex())"};
  for (size_t i = 0; i < 5; ++i) command.push_back(names[i]);
  ASSERT_EQ(velmora::test::Run(command, &out), 0);
  std::string agreed;
  for (size_t i = 0; i < 5; ++i) agreed += Hex("成绩.doc") + "\n";
  EXPECT_EQ(out, agreed);
}

TEST(MailCoders, DeparturesFromTheRfcsKept) {
  // "_" stays in Q words.
  std::string cs;
  EXPECT_EQ(CFieldValueCoder().Decode("=?utf-8?Q?a_b?=", cs), "a_b");
  // Base64 ends at the "=" fill (Python's reader goes on after it).
  EXPECT_EQ(CBase64Coder().Decode("QUJD\r\nREVG=QUJD"), "ABCDEF");
}

TEST(MailCoders, EncodersRoundTripThroughPython) {
  std::string data;
  for (int i = 0; i < 300; ++i) data += static_cast<char>(i * 7);
  data += "\r\n.\r\nend with blank ";
  std::string b64 = CBase64Coder().Encode(data);
  EXPECT_EQ(CBase64Coder().Decode(b64), data);
  std::string qp = CQuotedPrintableCoder().Encode(data);
  for (size_t p = 0, e; (e = qp.find_first_of("\r\n", p)) != std::string::npos; p = e + 1) EXPECT_LE(e - p, 76u);
  velmora::test::TempRoot root;
  velmora::test::WriteFile(root.root() / "b", b64);
  velmora::test::WriteFile(root.root() / "q", qp);
  std::string out;
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), "-c",
                                "import base64,quopri,sys\n"
                                "print(base64.b64decode(open(sys.argv[1],'rb').read()).hex())\n"
                                "print(quopri.decodestring(open(sys.argv[2],'rb').read()).hex())",
                                (root.root() / "b").string(), (root.root() / "q").string()},
                               &out),
            0);
  EXPECT_EQ(out, Hex(data) + "\n" + Hex(data) + "\n");
}

TEST(MailMessage, WriteGivesWhatPythonReadsBack) {
  CMailMessage m;
  ASSERT_GT(m.Parse(kMails[3], static_cast<int>(std::strlen(kMails[3]))), 0);
  int n = m.WrittenLength();
  ASSERT_GT(n, 0);
  std::string text(static_cast<size_t>(n), '\0');
  ASSERT_EQ(m.Write(text.data(), n), n);
  velmora::test::TempRoot root;
  velmora::test::WriteFile(root.root() / "w.eml", text);
  std::string want;
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), PeerScript("mime_dump.py"), (root.root() / "w.eml").string()},
                               &want),
            0);
  EXPECT_EQ(Dump(m), want) << text;
  CMailMessage noBoundary;
  noBoundary.m_Fields.push_back({"Content-Type", "multipart/mixed", "", ""});
  noBoundary.AddPart("text");
  EXPECT_EQ(noBoundary.Write(text.data(), n), -1);
}

TEST(MailRecords, LinesForTheKindsOfMail) {
  const struct {
    int mail;
    std::vector<std::string> lines;
  } cases[] = {
      {3,
       {"MAIL_SUBJECT:report\r\n", "MAIL_FROM:a@b.c\r\n", "MAIL_TO:exam@haldenmail.com\r\n",
        "MAIL_TEXT:\xC4\xE3\xBA\xC3\r\n", "Attachment_File_Name::data.xls\r\n"}},
      {4, {"MAIL_SUBJECT:pic\r\n", "Attachment_File_Name::a.png\r\n", "Attachment_File_Name::\xCE\xC4\xBC\xFE.doc\r\n"}},
      {10,
       {"MAIL_SUBJECT:names\r\n", "MAIL_TEXT:see files\r\n", "Attachment_File_Name::\xB3\xC9\xBC\xA8\xB5\xA5.xlsx\r\n",
        "Attachment_File_Name::\xB3\xC9\xBC\xA8.doc\r\n", "Attachment_File_Name::\xB4\xF0\xB0\xB8.txt\r\n"}},
      {11, {"MAIL_SUBJECT:spaced\r\n", "MAIL_TEXT:the text\r\n", "Attachment_File_Name::a.zip\r\n"}},
      // A text line that only begins with the close delimiter loses nothing.
      {8, {"MAIL_SUBJECT:close\r\n", "MAIL_TEXT:one\r\n--b1--please keep this line\r\n", "Attachment_File_Name::a.bin\r\n"}},
      // Names in GBK however they were encoded, a character GBK lacks as
      // one '?', each name one line.
      {12,
       {"MAIL_SUBJECT:one name\r\n", "MAIL_TEXT:see\r\n", "Attachment_File_Name::成绩单.xlsx\r\n",
        "Attachment_File_Name::成绩单.xlsx\r\n", "Attachment_File_Name::文件到.doc\r\n", "Attachment_File_Name::到.doc\r\n"}},
      {13,
       {"MAIL_SUBJECT:lacks\r\n", "Attachment_File_Name::刘?成绩.doc\r\n", "Attachment_File_Name::刘?成绩.doc\r\n",
        "Attachment_File_Name::刘?成绩.doc\r\n", "Attachment_File_Name::刘?成绩.doc\r\n"}},
      {14,
       {"MAIL_SUBJECT:quoting\r\n", "MAIL_TEXT:q\r\n", "Attachment_File_Name::a\"b.txt\r\n",
        "Attachment_File_Name::a\\bc.txt\r\n", "Attachment_File_Name::long name.doc\r\n",
        "Attachment_File_Name::a.txt??MAIL_SUBJECT:forged\r\n"}},
  };
  for (const auto& c : cases) EXPECT_EQ(MailRecordLines(kMails[c.mail]), c.lines) << c.mail;
  // A quoted name written in GBK unencoded: the second byte of 誠 is a
  // backslash, and stays one.
  EXPECT_EQ(MailRecordLines("Content-Type: application/zip; name=\"誠\"\r\n\r\nPK\r\n"),
            std::vector<std::string>{"Attachment_File_Name::誠\r\n"});
  // Line ends and other control characters encoded in names: each record
  // line stays one line.
  for (const char* name : {"filename*=UTF-8''a.txt%0D%0AMAIL_SUBJECT:forged", "filename*=UTF-8''%0Aa%00b%09c%7F",
                           "filename=\"=?utf-8?Q?x=0D=0AMAIL_TO:y?=\""}) {
    SCOPED_TRACE(name);
    const auto lines = MailRecordLines(std::string("Content-Type: application/zip\r\nContent-Disposition: attachment; ") +
                                       name + "\r\n\r\nPK\r\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find_first_of(std::string("\r\n\t\x7F\0", 5)), lines[0].size() - 2) << lines[0];
  }
}

TEST(MailMessage, BrokenStructuresGivePartialResults) {
  // Random and mutated input runs in the mail_message fuzz target; these are
  // the documented partial results.
  struct Case {
    const char* mail;
    int parsed;  // bytes consumed, 0 for a failure
    size_t leaves;
    std::vector<std::string> records;
  };
  const Case cases[] = {
      // A header field cut off by the end of the text runs to that end; a
      // text that is no field is body.
      {"Subject: no end", 15, 1, {"MAIL_SUBJECT:no end\r\n", "MAIL_TEXT:\r\n"}},
      {"=?x?B?", 6, 1, {"MAIL_TEXT:=?x?B?\r\n"}},
      // A truncated multipart is taken as far as it goes.
      {"Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\ncut", 81, 1,
       {"MAIL_TEXT:cut\r\n"}},
      // A multipart without a boundary has no parts: it is a leaf itself.
      {"Content-Type: multipart/mixed; boundary=\r\n\r\n--\r\n", 48, 1, {}},
      // A part cut off inside its header keeps the fields it has.
      {"Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nX-No-End: 1", 61, 1, {"MAIL_TEXT:\r\n"}},
      // An empty header and body.
      {"\r\n", 2, 1, {"MAIL_TEXT:\r\n"}},
  };
  for (const Case& c : cases) {
    CMailMessage m;
    EXPECT_EQ(m.Parse(c.mail, static_cast<int>(std::strlen(c.mail))), c.parsed) << c.mail;
    std::vector<const CMailPart*> leaves;
    m.ListLeafParts(leaves);
    EXPECT_EQ(leaves.size(), c.leaves) << c.mail;
    EXPECT_EQ(MailRecordLines(c.mail), c.records) << c.mail;
  }
  // Multiparts nested deeper than the limit are kept unparsed: the one at
  // the limit is a leaf holding the text of everything below it.
  // (Boundaries of one width: a delimiter is found by its prefix, so "b1"
  // would also end at "--b10".)
  for (int levels : {CMailPart::kMaxPartDepth + 8, 2000}) {
    SCOPED_TRACE(levels);
    const std::string deep = NestedMail(levels);
    CMailMessage m;
    EXPECT_EQ(m.Parse(deep.data(), static_cast<int>(deep.size())), static_cast<int>(deep.size()));
    const CMailPart* part = &m;
    int depth = 0;
    while (!part->Parts().empty()) {
      ASSERT_EQ(part->Parts().size(), 1u);
      part = part->Parts()[0].get();
      ++depth;
    }
    EXPECT_EQ(depth, CMailPart::kMaxPartDepth);
    EXPECT_EQ(part->MediaTypeIndex(), kMediaMultipart);
    std::vector<const CMailPart*> leaves;
    EXPECT_EQ(m.ListLeafParts(leaves), 1);
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(leaves[0], part);
    EXPECT_NE(part->ContentBytes().find("\r\nbottom\r\n"), std::string_view::npos);
    EXPECT_NE(part->ContentBytes().find("name=\"deep.zip\"\r\n\r\nPK\r\n"), std::string_view::npos);
  }
}

}  // namespace
}  // namespace velmora::servers
