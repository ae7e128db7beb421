/*
 * Works on single bits of a 32-bit integer. The members act on the stored value through the static
 * forms, which hold the arithmetic and repeat the range check, so either form can be called alone.
 */
#include "base/tirrel/bit_fields.h"

#include "base/tirrel/tirrel_text.h"
#include "platform/ui/ui.h"

namespace {

bool InRange(int bit) { return bit >= 0 && bit <= 31; }
// The shift is unsigned so that bit 31 gives 0x80000000 without signed overflow; callers test
// InRange first, since shifting by 32 or more is undefined.
uint32_t Mask(int bit) { return 1u << bit; }

}  // namespace

bool CQbxIntegerBits::SetBit(int bit) {
  if (!InRange(bit)) return false;
  m_Value = SetBit(m_Value, bit);
  return true;
}

bool CQbxIntegerBits::ClearBit(int bit) {
  if (!InRange(bit)) return false;
  m_Value = ClearBit(m_Value, bit);
  return true;
}

bool CQbxIntegerBits::GetBitValue(int bit) const { return GetBitValue(m_Value, bit); }

int32_t CQbxIntegerBits::SetBit(int32_t value, int bit) {
  if (!InRange(bit)) return value;
  return static_cast<int32_t>(static_cast<uint32_t>(value) | Mask(bit));
}

int32_t CQbxIntegerBits::ClearBit(int32_t value, int bit) {
  if (!InRange(bit)) return value;
  return static_cast<int32_t>(static_cast<uint32_t>(value) & ~Mask(bit));
}

bool CQbxIntegerBits::GetBitValue(int32_t value, int bit) {
  return InRange(bit) && (static_cast<uint32_t>(value) & Mask(bit)) != 0;
}

std::string CQbxIntegerBits::Dump(bool show) const {
  std::string text = tirrel::FormatText("数据(%014d)的二进制值:", m_Value);
  for (int bit = 31; bit >= 0; --bit) text += GetBitValue(bit) ? '1' : '0';
  if (show) platform::ui::MessageBox(text, "", platform::ui::MB_OK);
  return text;
}
