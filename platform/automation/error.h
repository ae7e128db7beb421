// The failure of an automation call, where the real server would raise one.
//
// A member that fails throws Error with an HRESULT-style code and a GBK
// description. Automation errors stay inside the library that makes the
// call: callers catch them where their own failure handling says and turn
// them into values; nothing throws them across a library's exports.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform::automation {

// The HRESULT values the layer raises (as the 32-bit codes COM uses).
enum : uint32_t {
  kErrorFail = 0x80004005,             // E_FAIL: the server failed the call
  kErrorPointer = 0x80004003,          // E_POINTER: a call on no object
  kErrorUnexpected = 0x8000FFFF,       // E_UNEXPECTED
  kErrorMemberNotFound = 0x80020003,   // DISP_E_MEMBERNOTFOUND
  kErrorParamNotFound = 0x80020004,    // DISP_E_PARAMNOTFOUND (also "omitted")
  kErrorTypeMismatch = 0x80020005,     // DISP_E_TYPEMISMATCH
  kErrorUnknownName = 0x80020006,      // DISP_E_UNKNOWNNAME
  kErrorException = 0x80020009,        // DISP_E_EXCEPTION: the server raised
  kErrorOverflow = 0x8002000A,         // DISP_E_OVERFLOW
  kErrorBadIndex = 0x8002000B,         // DISP_E_BADINDEX
  kErrorBadParamCount = 0x8002000E,    // DISP_E_BADPARAMCOUNT
  kErrorClassNotRegistered = 0x80040154,  // REGDB_E_CLASSNOTREG
  kErrorInvalidClassString = 0x800401F3,  // CO_E_CLASSSTRING
};

class Error : public std::runtime_error {
 public:
  Error(uint32_t code, std::string_view description);
  uint32_t code() const { return code_; }
  // The GBK description the server gave (what() holds the same text).
  const std::string& description() const { return description_; }

 private:
  uint32_t code_;
  std::string description_;
};

}  // namespace platform::automation
