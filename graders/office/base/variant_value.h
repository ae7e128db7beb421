// One value returned by an automation server, with typed access: type
// tests, getters with or without widening, a text form and a dump for logs.
//
// A type T below means T held directly or by reference (read through the
// reference). Every getter first clears the conversion error flag and sets
// it, returning its failure value, when the held type does not fit; no
// member throws.
//
// Texts come back in GBK (the ANSI code page): a server's UTF-16 text was
// converted when the value was made (a character without a GBK form is
// "?"). Dates are written in one fixed form, "YYYY-MM-DD" with
// " HH:MM:SS" added unless the time is midnight, from OLE dates (days since
// 1899-12-30, the fraction's magnitude being the time of day), years 100 to
// 9999. Currency is written with its four decimals ("-12.3400").
#pragma once

#include <cstdint>
#include <string>

#include "platform/automation/variant.h"

namespace office {

class CVariantValue {
 public:
  CVariantValue() = default;
  explicit CVariantValue(const platform::automation::Variant& value) : m_Value(value) {}
  virtual ~CVariantValue() = default;

  bool IsShort() const;
  bool IsLong() const;
  bool IsFloat() const;
  bool IsDouble() const;
  bool IsByte() const;
  bool IsBSTR() const;
  bool IsBool() const;
  bool IsDate() const;
  bool IsDispatch() const;
  bool IsNull() const;  // held directly only
  bool IsInteger() const { return IsShort() || IsLong() || IsByte(); }
  bool IsReal() const { return IsFloat() || IsDouble(); }
  bool IsNumber() const { return IsReal() || IsInteger(); }

  float GetFloat(bool convert);     // 8-byte real narrowed; fails with 0
  double GetDouble(bool convert);   // 4-byte real widened; fails with 0
  int16_t GetShort(bool convert);   // unsigned byte; fails with -1
  int32_t GetLong(bool convert);    // 2-byte integer, unsigned byte; fails with -1
  uint8_t GetByte();                // fails with 0
  // The text as UTF-16 (valid until the next call); null when no text.
  const char16_t* GetBSTR();
  bool GetBool();                   // fails with false
  double GetDate();                 // date or 8-byte real; fails with 0.0
  platform::automation::ObjectPtr GetDispatch();  // fails with null

  int ClearError() {
    m_bError = 0;
    return 1;
  }
  int SetError() {
    m_bError = 1;
    return 1;
  }
  void SetValue(const platform::automation::Variant& value) { m_Value = value; }

  // Only 4-byte integers ("%d"), 8-byte reals ("%f") and texts have a text
  // form; any other type gives "" and sets the flag. Always true.
  bool ToText(std::string& text);
  std::string GetText();
  // The text of a text value; "" and the flag for other types.
  std::string GetBSTRText();
  // "type name::value text", or the value text alone; caption unused.
  std::string Dump(bool valueOnly, const char* caption = nullptr) const;
  // The value-only dumps are the same text.
  bool Equals(const CVariantValue& other) const;

  platform::automation::Variant m_Value;
  int32_t m_bError = 0;

 private:
  const platform::automation::Variant* Held() const { return m_Value.Target(); }
  platform::automation::VariantType HeldType() const;
  std::u16string m_Wide;
};

// An OLE date in the fixed text form; false (and "") outside years
// 100..9999 or for a value that is no number.
bool OleDateToText(double date, std::string& text);

}  // namespace office
