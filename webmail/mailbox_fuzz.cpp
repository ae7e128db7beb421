// Fuzz target: the mailbox file reader. The input is stored masked as a
// candidate's MailboxManger.xml; a store loads it and runs every reader and
// writer on it, then saves and loads the result again (which must read).
#include <cstdint>
#include <string>

#include "foundation/xml/xml_mask.h"
#include "tests/fuzz/fuzz_kit.h"
#include "webmail/mail_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using webmail::CMailStore;
  std::string masked(velmora::fuzz::AsText(data, size));
  for (char& c : masked) c = static_cast<char>(c ^ foundation::kXmlFileMask);
  velmora::fuzz::WriteFile(velmora::fuzz::Drive('D') / "MailboxManger.xml", masked);
  const char* path = "D:\\MailboxManger.xml";

  CMailStore store(webmail::MailStoreRights::kAuthoring);
  if (store.Load(path) != webmail::MailboxLoad::kLoaded) return 0;
  store.LoadCollectbox();
  store.LoadDraftbox();
  store.LoadSendbox();
  store.LoadDeleteBox();
  store.LoadGarMailbox();
  store.CountUnread();
  store.GetAllIds();
  store.ReadIdCounter();
  for (const std::string& id : store.ids) {
    store.OpenCollectLetter(id);
    store.OpenDraftLetter(id);
    store.OpenSendLetter(id);
    store.OpenDeleteLetter(id);
    store.OpenGarmailLetter(id);
  }
  webmail::CLetter letter;
  letter.item = "fuzz";
  store.SendLetter(letter);
  store.SaveDraft(letter);
  if (!store.inboxList.empty()) store.MoveFromCollectbox(store.inboxList.front().id, "垃圾邮件");
  if (!store.junkList.empty()) store.DeleteLetters("Garmail", store.junkList.front().id);
  if (!store.deletedList.empty()) store.PurgeDeletedLetter(store.deletedList.front().id);
  store.AddDownloadLog("1", "collectbox", "i", "p", "a");
  store.SaveAccount("l", "m", "k");
  store.ResetMailbox();
  if (store.Save(path) != webmail::MailboxSave::kSaved) __builtin_trap();
  CMailStore again;
  if (again.Load(path) != webmail::MailboxLoad::kLoaded) __builtin_trap();  // the store reads what it writes
  return 0;
}
