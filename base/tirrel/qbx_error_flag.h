// CQbxErrorFlag: the last error of an object or of the whole library, as a
// text (state 1) or a number (state 2); state 0 is no error.
#pragma once

#include <cstdint>

#include "base/tirrel/tirrel_export.h"

class CQbxString;

class TIRREL_API CQbxErrorFlag {
 public:
  CQbxErrorFlag();
  CQbxErrorFlag(const CQbxErrorFlag& other);
  ~CQbxErrorFlag();

  void SetError(int n);            // state 2
  void SetError(const char* text);  // state 1 (null counts as "")
  void ClearError();               // state 0; text and number stay
  bool IsError() const;
  // Null in state 0; in state 2 the text first becomes "ErrorCode=%d".
  const char* GetErrorString();
  // 0 in state 0, -1 in state 1, the number in state 2.
  int GetErrorNum() const;

  CQbxErrorFlag& operator=(const CQbxErrorFlag& other);

  // The library-wide error flag, alive from load to unload.
  static CQbxErrorFlag* GetStaticObject();

 private:
  CQbxString* m_Text;  // made at the first text error
  int32_t m_Number;
  int32_t m_State;
};
