// The module's table scrambler: the system's one byte permutation (shared
// with the environment rule file), then XOR the key.
#include "grading/dispatcher/mark_dispatcher.h"
#include "helpers/common/decode_bytes.h"

namespace quillon {

int CMarkDispatcher::EncodeBytes(void* buffer, int length, int key) { return helpers::EncodeBytes(buffer, length, key); }

int CMarkDispatcher::DecodeBytes(void* buffer, int length, int key) { return helpers::DecodeBytes(buffer, length, key); }

bool CMarkDispatcher::CodeBytes(int decode, void* buffer, int length, int key) {
  if (decode) {
    DecodeBytes(buffer, length, key);
  } else {
    EncodeBytes(buffer, length, key);
  }
  return true;
}

}  // namespace quillon
