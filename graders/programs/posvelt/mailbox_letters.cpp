/*
 * Turns the mailbox document into a flat list of letters that the mail rules compare against. Both
 * loading methods empty the list, fetch the document through one cached read, step into a block
 * and copy its letters out. They share a single document cursor, so each descent starts again from
 * the top.
 */
#include "graders/programs/posvelt/mailbox_letters.h"

#include "foundation/text/path_text.h"
#include "foundation/xml/markup.h"
#include "webmail/mailbox_format.h"

namespace posvelt {
namespace {

// From the top of the document down into the block; false when a step is
// missing.
bool IntoBlock(foundation::CMarkup& doc, const char* block) {
  doc.ResetPos();
  if (!doc.FindElem() || !doc.IntoElem()) return false;
  // The first find lands on the first child and the second moves on to the next, whose children
  // are the blocks.
  if (!doc.FindElem() || !doc.FindElem() || !doc.IntoElem()) return false;
  return doc.FindElem(block) && doc.IntoElem();
}

// The fields of the current letter from field `from` on, each sought after
// the child found before (the kit's cursor keeps its place on a miss).
CMailRecord ReadFields(foundation::CMarkup& doc, int from) {
  CMailRecord record;
  for (size_t f = static_cast<size_t>(from); f < kMailFields.size(); ++f) {
    // A miss is ignored on purpose: with id placed before log, id is not found after log and takes
    // log's text.
    doc.FindChildElem(kMailFields[f]);
    record.fields[f] = doc.GetChildData();
  }
  return record;
}

}  // namespace

CMailLetters::CMailLetters(std::string& answerFolder) : m_Folder(answerFolder) {}
// Defined here because the header only forward-declares CMarkup, and unique_ptr needs the complete
// type to delete it.
CMailLetters::~CMailLetters() = default;

foundation::CMarkup* CMailLetters::Mailbox() {
  if (!m_Read) {
    // Set before loading, so a failed load is not tried again.
    m_Read = true;
    auto doc = std::make_unique<foundation::CMarkup>();
    if (doc->Load(MailboxPath())) m_Mailbox = std::move(doc);
  }
  return m_Mailbox.get();
}

const std::string& CMailLetters::Folder() const {
  foundation::AppendBackslash(m_Folder);
  return m_Folder;
}

std::string CMailLetters::MailboxPath() const { return Folder() + "MAIL\\" + webmail::mailbox::kFileName; }

void CMailLetters::LoadMailBlock(std::string_view block) {
  m_Letters.clear();
  foundation::CMarkup* mailbox = Mailbox();
  if (!mailbox) return;
  foundation::CMarkup& doc = *mailbox;
  const std::string name(block);
  if (!IntoBlock(doc, name.c_str())) return;
  while (doc.FindElem(webmail::mailbox::kEntry)) m_Letters.push_back(ReadFields(doc, 0));
}

void CMailLetters::SelectLetters(const char* field, std::string_view value) {
  m_Letters.clear();
  foundation::CMarkup* mailbox = Mailbox();
  if (!mailbox) return;
  foundation::CMarkup& doc = *mailbox;
  // Fields ahead of the selector stay empty in the record: "collector" gives 4, so log, id, from
  // and item are not filled.
  int first = 0;
  while (first < static_cast<int>(kMailFields.size()) && std::string_view(kMailFields[first]) != field) ++first;
  for (const char* block : kMailBlocks) {
    if (!IntoBlock(doc, block)) continue;
    while (doc.FindElem(webmail::mailbox::kEntry)) {
      doc.ResetChildPos();
      if (!doc.FindChildElem(field) || doc.GetChildData() != value) continue;
      // Rewinds so that ReadFields finds the selector field itself, not a later element.
      doc.ResetChildPos();
      m_Letters.push_back(ReadFields(doc, first));
    }
  }
}

}  // namespace posvelt
