/*
 * Passes one integer as decimal text through a named shared block: one side creates and clears it,
 * the other writes, the first reads it back. Clearing has to come before the write, because empty
 * text is what the reader takes as no result.
 */
#include "foundation/share/practice_result.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace foundation {

std::optional<platform::shm::Block> CreatePracticeResultBlock() {
  std::optional<platform::shm::Block> block =
      platform::shm::Block::Create(kPracticeResultShareName, kPracticeResultBlockSize);
  // A block left by an earlier run is opened as it is: no old result may pass for this run's.
  if (block && block->writable()) std::memset(block->writable(), 0, block->size());
  return block;
}

bool WritePracticeResult(int result) {
  // Tests that the block exists before Create, which could otherwise make one that nobody reads.
  if (!platform::shm::Block::OpenReadOnly(kPracticeResultShareName)) return false;
  std::optional<platform::shm::Block> block =
      platform::shm::Block::Create(kPracticeResultShareName, kPracticeResultBlockSize);
  if (!block || !block->writable()) return false;
  char text[kPracticeResultBlockSize] = {};
  std::snprintf(text, sizeof text, "%d", result);
  // Copies all 16 bytes, so no tail of a longer old text survives.
  std::memcpy(block->writable(), text, sizeof text);
  return true;
}

std::optional<int> ReadPracticeResult() {
  const std::optional<std::string> text = platform::shm::ReadText(kPracticeResultShareName);
  if (!text || text->empty()) return std::nullopt;
  char* end = nullptr;
  const long value = std::strtol(text->c_str(), &end, 10);
  if (*end != '\0') return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace foundation
