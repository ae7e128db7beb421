/*
 * Cuts a text at CR LF pairs and stores the pieces in an owned string queue, which also does the
 * counting, indexing and dumping. SetData clears that queue before appending, so its lines replace
 * the earlier ones. The queue pointer is null after a failed allocation, hence the checks before
 * each use.
 */
#include "base/tirrel/qbx_multi_line_text.h"

#include <cstring>
#include <new>
#include <string>

#include "base/tirrel/qbx_string_link_queue.h"

CQbxMultiLineText::CQbxMultiLineText() : m_Lines(new (std::nothrow) CQbxStringLinkQueue()) {}

CQbxMultiLineText::CQbxMultiLineText(const CQbxMultiLineText& other) : CQbxMultiLineText() { *this = other; }

CQbxMultiLineText::~CQbxMultiLineText() { delete m_Lines; }

bool CQbxMultiLineText::SetData(const char* text) {
  if (!m_Lines) return false;
  m_Lines->Clear();
  if (!text || !*text) return true;
  const std::string copy = text;
  size_t start = 0;
  // "a\r\n\r\nb\r\n" gives "a", "" and "b"; after the last pair start equals the size, so no empty
  // line follows.
  while (start < copy.size()) {
    const size_t pair = copy.find("\r\n", start);
    if (pair == std::string::npos) {
      m_Lines->AppendItem(copy.substr(start).c_str());
      break;
    }
    if (!m_Lines->AppendItem(copy.substr(start, pair - start).c_str())) return false;
    start = pair + 2;
  }
  return true;
}

int CQbxMultiLineText::GetCount() const { return m_Lines ? m_Lines->GetCount() : 0; }

const char* CQbxMultiLineText::GetItem(int index) const { return m_Lines ? m_Lines->GetItem(index) : nullptr; }

CQbxMultiLineText& CQbxMultiLineText::operator=(const CQbxMultiLineText& other) {
  if (this == &other) return *this;
  if (!m_Lines) m_Lines = new (std::nothrow) CQbxStringLinkQueue();
  if (!m_Lines) return *this;
  if (other.m_Lines) *m_Lines = *other.m_Lines;
  else m_Lines->Clear();
  return *this;
}

const char* CQbxMultiLineText::Dump(bool show) { return m_Lines ? m_Lines->Dump(show) : ""; }
