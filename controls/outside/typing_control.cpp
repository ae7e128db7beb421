// The typing control (Tarnwick.ocx), hosted by the exam screen for a typing
// question. The screen hands it the candidate number, the paper key, the
// question, the minutes and the paper folder, then shows it (dispatch 1):
// the text to copy stands above the typing box for the whole time the
// candidate types. QUIZ_START (10) opens the box and gives it the focus;
// ending the typing (12) or the hand-in (4) writes the typing answer file
// "<ticket>HZ.HLA" into the paper folder, scrambled with the paper key, for
// Ravelle to read. Times in the file are seconds.
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <string>

#include "controls/feltran/rtf_reader.h"
#include "helpers/ravelle/typing_answer_file.h"
#include "platform/automation/object.h"
#include "platform/controlhost/control_module.h"
#include "platform/controlhost/hosted_control.h"
#include "platform/controlhost/system_controls.h"
#include "platform/fs/fs.h"
#include "platform/qt/qt_text.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"

namespace velmora::controls {
namespace {

using platform::com::DispId;
using platform::com::Variant;

std::u16string Utf16(std::string_view gbk) { return platform::text::GbkToUtf16(gbk).value_or(u""); }

class TypingControl : public platform::com::HostedControl {
 public:
  explicit TypingControl(QWidget* parent)
      : HostedControl(parent), text_(new QTextEdit(this)), edit_(new QPlainTextEdit(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(text_, 1);
    layout->addWidget(edit_, 1);
    text_->setObjectName("typingText");
    text_->setReadOnly(true);
    text_->setFocusPolicy(Qt::NoFocus);
    edit_->setObjectName("typing");
    edit_->setReadOnly(true);

    Add(6, 1, [this](std::vector<Variant>& a) { ticket_ = a[0].ToText(); });
    Add(5, 1, [this](std::vector<Variant>& a) { key_ = a[0].ToInt32(); });
    Add(2, 1, [this](std::vector<Variant>& a) { SetQuestion(a[0].ToText()); });
    Add(3, 1, [this](std::vector<Variant>& a) { minutes_ = Variant(a[0].ToText()).ToInt32(); });
    Add(15, 1, [this](std::vector<Variant>& a) { folder_ = a[0].ToText(); });
    Add(1, 0, [this](std::vector<Variant>&) {
      show();
      raise();
    });
    Add(13, 0, [](std::vector<Variant>&) {});
    Add(14, 0, [](std::vector<Variant>&) {});
    Add(10, 0, [this](std::vector<Variant>&) {
      if (!started_) startTick_ = platform::time::TickCount();
      started_ = true;
      edit_->setReadOnly(false);
      edit_->setFocus(Qt::OtherFocusReason);
      edit_->moveCursor(QTextCursor::End);
    });
    AddMethod(16, "", [this](std::vector<Variant>& a) {
      platform::automation::RequireArgumentCount(a, 0, 0);
      return Variant(Ready() ? 1 : 0);
    });
    Add(12, 1, [this](std::vector<Variant>& a) {
      static_cast<void>(a[0].ToInt32());
      Finish();
    });
    Add(4, 0, [this](std::vector<Variant>&) { Finish(); });
  }

 private:
  void Add(DispId id, size_t count, std::function<void(std::vector<Variant>&)> body) {
    AddMethod(id, "", [count, body = std::move(body)](std::vector<Variant>& a) {
      platform::automation::RequireArgumentCount(a, count, count);
      body(a);
      return Variant();
    });
  }

  // The question as the candidate reads it; the text to copy is its plain
  // text, paragraphs ending in "\r\n", without the last paragraph's end.
  void SetQuestion(const std::string& question) {
    text_->clear();
    if (question.rfind("{\\rtf", 0) == 0) {
      // 8-bit text of an RTF that names no code page is the system's (GBK),
      // as a Chinese Windows reads it.
      std::string rtf = question;
      if (rtf.find("\\ansicpg") == std::string::npos) {
        size_t at = 5;
        while (at < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[at]))) ++at;
        rtf.insert(at, "\\ansicpg936");
      }
      QTextCursor cursor(text_->document());
      feltran::rtf::Read(rtf, cursor);
    } else {
      text_->setPlainText(platform::ui::FromGbk(question));
    }
    QString plain = text_->document()->toPlainText();
    while (plain.endsWith(QLatin1Char('\n'))) plain.chop(1);
    plain.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    standard_ = plain.toStdU16String();
    text_->moveCursor(QTextCursor::Start);
  }

  bool Ready() const { return !ticket_.empty() && !folder_.empty() && minutes_ > 0; }

  // Writes the answer file once typing has ended; later calls rewrite it
  // with the same text.
  void Finish() {
    if (!Ready()) return;
    edit_->setReadOnly(true);
    const int32_t total = minutes_ * 60;
    int32_t used = 0;
    if (started_) {
      if (!stopped_) stopTick_ = platform::time::TickCount();
      used = static_cast<int32_t>((stopTick_ - startTick_) / 1000);
    }
    stopped_ = started_;
    const int32_t remaining = std::max(0, total - used);
    std::u16string text = u"&&准考证&&:" + Utf16(ticket_) + u"&&标准答案&&:" + standard_ + u"&&打字时间&&:" +
                          Utf16(std::to_string(total)) + u"&&学生答案&&:" + edit_->toPlainText().toStdU16String() +
                          u"&&剩余时间&&:" + Utf16(std::to_string(remaining)) + u"&&打字次数&&" + u"1";
    ravelle::Scramble(text, ravelle::KeyValue(std::to_string(key_).c_str()));
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
    platform::fs::WriteFileAtomic(ravelle::TypingFilePath(folder_, ticket_), bytes);
  }

  QTextEdit* text_;
  QPlainTextEdit* edit_;
  std::string ticket_, folder_;
  std::u16string standard_;
  int32_t key_ = 0, minutes_ = 0;
  bool started_ = false, stopped_ = false;
  uint32_t startTick_ = 0, stopTick_ = 0;
};

platform::com::HostedControl* Create(QWidget* parent) { return new TypingControl(parent); }

}  // namespace
}  // namespace velmora::controls

VELMORA_CONTROL_MODULE(platform::com::controls::kTarnwick, velmora::controls::Create)
