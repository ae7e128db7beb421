// Stand-in for the outside typing control (Tarnwick.ocx): takes the calls
// the exam screen makes when a typing question is shown (candidate number,
// paper key, question, minutes, paper folder, show), lets the candidate type
// into a plain text box once typing starts, and at hand-in or exit writes
// the typing answer file "<ticket>HZ.HLA" into the paper folder, scrambled
// with the paper key, for Ravelle to read. Times in the file are seconds.
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <string>

#include "helpers/ravelle/typing_answer_file.h"
#include "platform/controlhost/control_module.h"
#include "platform/controlhost/system_controls.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"
#include "tests/peers/controls/standin_control.h"

namespace velmora::test {
namespace {

constexpr platform::com::ControlClassInfo kInfo{
    .controlClass = "CTarnwickStandin",
    .clsid = platform::com::controls::kTarnwickClsid,
    .progId = "Tarnwick.TarnwickCtrl.1",
    .typeName = "Tarnwick Control",
    .miscStatus = platform::com::controls::kMiscStatus,
    .typeLib = "{E2C50998-7E4B-4AB8-8926-9E6E5A6F797C}",
    .typeLibName = "TarnwickLib",
    .dispatchIid = "{88135A3F-CC5C-4F72-B9EB-CCCC33365EA5}",
    .dispatchName = "_DTarnwick",
    .eventIid = "{9D2DD4F2-F718-4906-ACEE-794928A978CE}",
    .eventName = "_DTarnwickEvents",
    .pageClsid = nullptr,
    .pageName = nullptr,
};

// The text of an RTF question: control words and destinations dropped,
// \'hh bytes kept (GBK), \par as a line break. Enough for question texts.
std::string RtfPlainText(std::string_view rtf) {
  // Text without the RTF opening is taken as plain already and returned unchanged.
  if (rtf.substr(0, 5) != "{\\rtf") return std::string(rtf);
  std::string out;
  // One flag per open group above a base entry; true means that text at this level is dropped. For
  // example {\rtf1{\fonttbl{\f0 Arial;}}\fs24 A\par B} comes out as A, a line break and B.
  std::vector<bool> skip{false};
  for (size_t i = 0; i < rtf.size();) {
    const char c = rtf[i];
    if (c == '{') {
      // A nested group inherits the flag, so the font entries inside a dropped font table are
      // dropped too.
      skip.push_back(skip.back());
      ++i;
    } else if (c == '}') {
      // The base entry stays even when there are too many closing braces, because back() needs a
      // non-empty vector.
      if (skip.size() > 1) skip.pop_back();
      ++i;
    } else if (c == '\\' && i + 1 < rtf.size()) {
      const char n = rtf[i + 1];
      if (n == '\'' && i + 3 < rtf.size()) {
        // The two characters must be hex digits, as std::stoi throws when it finds none. Each
        // escape yields one byte, so a two-byte GBK character takes two escapes.
        if (!skip.back()) out += static_cast<char>(std::stoi(std::string(rtf.substr(i + 2, 2)), nullptr, 16));
        i += 4;
      } else if (n == '*') {
        // Drops the rest of the current group; its closing brace brings back the outer flag.
        skip.back() = true;
        i += 2;
      } else if (std::isalpha(static_cast<unsigned char>(n))) {
        size_t j = i + 1;
        while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
        // The word is cut off before its number, so \fs24 gives "fs". Whole words are compared
        // below, which keeps \pard from counting as \par.
        const std::string_view word = rtf.substr(i + 1, j - i - 1);
        while (j < rtf.size() && (std::isdigit(static_cast<unsigned char>(rtf[j])) || rtf[j] == '-')) ++j;
        // One space after a control word belongs to the word and is not text; a second space would
        // be kept.
        if (j < rtf.size() && rtf[j] == ' ') ++j;
        if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info") skip.back() = true;
        if ((word == "par" || word == "line") && !skip.back()) out += "\r\n";
        i = j;
      } else {
        if (!skip.back()) out += n;
        i += 2;
      }
    } else {
      // Raw line ends in RTF source carry no meaning; breaks come from \par and \line.
      if (!skip.back() && c != '\r' && c != '\n') out += c;
      ++i;
    }
  }
  return out;
}

// Bytes that cannot be converted give an empty text instead of an error.
std::u16string Utf16(std::string_view gbk) { return platform::text::GbkToUtf16(gbk).value_or(u""); }

// The setters only store values and may come in any order, but ticket, folder and minutes must be
// in place before a finishing call (12 or 4), or no file is written. Member 10 opens the box and
// starts the clock.
class TypingStandin : public StandinControl {
 public:
  explicit TypingStandin(QWidget* parent) : StandinControl(parent), edit_(new QPlainTextEdit(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit_);
    edit_->setObjectName("typing");
    edit_->setReadOnly(true);

    AddLogged(6, "", 1, [this](std::vector<Variant>& a) { ticket_ = a[0].ToText(); return Variant(); });
    AddLogged(5, "", 1, [this](std::vector<Variant>& a) { key_ = a[0].ToInt32(); return Variant(); });
    AddLogged(2, "", 1, [this](std::vector<Variant>& a) {
      standard_ = RtfPlainText(a[0].ToText());
      return Variant();
    });
    AddLogged(3, "", 1, [this](std::vector<Variant>& a) { minutes_ = Variant(a[0].ToText()).ToInt32(); return Variant(); });
    AddLogged(15, "", 1, [this](std::vector<Variant>& a) { folder_ = a[0].ToText(); return Variant(); });
    AddLogged(1, "", 0, [this](std::vector<Variant>&) {
      // As a placeholder the question is visible while the box is empty and does not become part
      // of the typed answer.
      edit_->setPlaceholderText(QString::fromStdString(platform::text::GbkToUtf8Lossy(standard_)));
      return Variant();
    });
    AddLogged(13, "", 0, [](std::vector<Variant>&) { return Variant(); });
    AddLogged(14, "", 0, [](std::vector<Variant>&) { return Variant(); });
    AddLogged(10, "", 0, [this](std::vector<Variant>&) {
      // A repeated start keeps the first tick, so the time already used is not lost.
      if (!started_) startTick_ = platform::time::TickCount();
      started_ = true;
      edit_->setReadOnly(false);
      edit_->setFocus();
      return Variant();
    });
    AddLogged(16, "", 0, [this](std::vector<Variant>&) { return Variant(Ready() ? 1 : 0); });
    AddLogged(12, "", 1, [this](std::vector<Variant>& a) {
      static_cast<void>(a[0].ToInt32());
      Finish();
      return Variant();
    });
    AddLogged(4, "", 0, [this](std::vector<Variant>&) {
      Finish();
      return Variant();
    });
  }

 private:
  // Key and question are not required here; without them the file is written with key 0 and an
  // empty standard text.
  bool Ready() const { return !ticket_.empty() && !folder_.empty() && minutes_ > 0; }

  // Writes the answer file once typing has ended; later calls rewrite it
  // with the same text.
  void Finish() {
    if (!Ready()) return;
    edit_->setReadOnly(true);
    const int32_t total = minutes_ * 60;
    int32_t used = 0;
    if (started_) {
      // The end time is taken at the first finish after a start, so a hand-in followed by an exit
      // reports the same times. With 15 minutes and 61500 ms between the ticks, total is 900, used
      // 61 and remaining 839.
      if (!stopped_) stopTick_ = platform::time::TickCount();
      // The unsigned difference stays right when the tick counter wraps once between start and
      // stop.
      used = static_cast<int32_t>((stopTick_ - startTick_) / 1000);
    }
    // A finish before any start leaves the clock open, so a later start and finish are still
    // measured.
    stopped_ = started_;
    const int32_t remaining = std::max(0, total - used);
    // Ticket and question are stored as GBK and need converting, while the typed text is already
    // UTF-16.
    std::u16string text = u"&&准考证&&:" + Utf16(ticket_) + u"&&标准答案&&:" + Utf16(standard_) + u"&&打字时间&&:" +
                          Utf16(std::to_string(total)) + u"&&学生答案&&:" + edit_->toPlainText().toStdU16String() +
                          u"&&剩余时间&&:" + Utf16(std::to_string(remaining)) + u"&&打字次数&&" + u"1";
    // Scrambling works on the UTF-16 units before the byte order mark is put in front, so the mark
    // itself stays readable.
    ravelle::Scramble(text, ravelle::KeyValue(std::to_string(key_).c_str()));
    std::string bytes = "\xFF\xFE";
    // Low byte first, to match the mark: unit 0x0026 becomes 26 00.
    for (char16_t unit : text) {
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
    platform::fs::WriteFileAtomic(ravelle::TypingFilePath(folder_, ticket_), bytes);
  }

  QPlainTextEdit* edit_;
  std::string ticket_, standard_, folder_;
  int32_t key_ = 0, minutes_ = 0;
  bool started_ = false, stopped_ = false;
  uint32_t startTick_ = 0, stopTick_ = 0;
};

platform::com::HostedControl* Create(QWidget* parent) { return new TypingStandin(parent); }

}  // namespace
}  // namespace velmora::test

VELMORA_CONTROL_MODULE(velmora::test::kInfo, velmora::test::Create)
