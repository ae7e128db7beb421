/*
 * Builds and reads the document model: Append adds text, EndParagraph closes it into a paragraph,
 * and Text reads a span back. Text comes first, since each position is stamped with the index of
 * the paragraph that the next EndParagraph creates.
 */
#include "platform/automation/word_model.h"

#include "platform/text/text.h"

namespace platform::automation::word {

int32_t TableModel::Columns() const {
  size_t most = 0;
  for (const auto& row : rows) most = std::max(most, row.size());
  return static_cast<int32_t>(most);
}

int32_t DocumentModel::AddFont(const FontModel& font) {
  // Fonts are never removed here, so an index handed out keeps its meaning.
  for (size_t i = fonts.size(); i-- > 0;)
    if (fonts[i] == font) return static_cast<int32_t>(i);
  fonts.push_back(font);
  return static_cast<int32_t>(fonts.size() - 1);
}

void DocumentModel::Append(std::string_view gbk, const FontModel& font) {
  int32_t f = AddFont(font);
  int32_t paragraph = static_cast<int32_t>(paragraphs.size());
  for (size_t i = 0; i < gbk.size();) {
    // A lead byte at the very end has no partner and becomes a position of its own.
    size_t n = text::IsLeadByte(static_cast<unsigned char>(gbk[i])) && i + 1 < gbk.size() ? 2 : 1;
    chars.push_back({std::string(gbk.substr(i, n)), f, paragraph});
    i += n;
  }
}

void DocumentModel::EndParagraph(const ParagraphFormatModel& format, const FontModel& markFont, std::string mark) {
  // The paragraph starts where the last one ended, so it takes in everything appended since, plus
  // the mark as one position.
  int32_t start = paragraphs.empty() ? 0 : paragraphs.back().end;
  chars.push_back({std::move(mark), AddFont(markFont), static_cast<int32_t>(paragraphs.size())});
  paragraphs.push_back({start, Length(), format});
}

std::string DocumentModel::Text(int32_t start, int32_t end) const {
  std::string out;
  start = std::max(0, start);
  end = std::min(end, Length());
  for (int32_t i = start; i < end; ++i) out += chars[static_cast<size_t>(i)].text;
  return out;
}

WordProcessorModel& RunningWordProcessor(Processor kind) {
  static WordProcessorModel word, wps;
  return kind == Processor::kWps ? wps : word;
}

void ResetRunningWordProcessors() {
  RunningWordProcessor(Processor::kWord) = WordProcessorModel();
  RunningWordProcessor(Processor::kWps) = WordProcessorModel();
}

}  // namespace platform::automation::word
