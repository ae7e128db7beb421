/*
 * Keeps one current error in three fields: the state decides whether the text or the number
 * counts, and clearing changes the state alone, so leftovers stay behind it unread. The text
 * object is allocated on demand, owned by the flag and reused until the destructor deletes it.
 * Copies get a text object of their own.
 */
#include "base/tirrel/qbx_error_flag.h"

#include <cstdio>
#include <new>

#include "base/tirrel/qbx_string.h"

namespace {
enum : int32_t { kNoError = 0, kTextError = 1, kNumberError = 2 };
}  // namespace

CQbxErrorFlag::CQbxErrorFlag() : m_Text(nullptr), m_Number(0), m_State(kNoError) {}

CQbxErrorFlag::CQbxErrorFlag(const CQbxErrorFlag& other) : CQbxErrorFlag() { *this = other; }

CQbxErrorFlag::~CQbxErrorFlag() { delete m_Text; }

void CQbxErrorFlag::SetError(int n) {
  m_State = kNumberError;
  m_Number = n;
}

void CQbxErrorFlag::SetError(const char* text) {
  m_State = kTextError;
  if (!m_Text) m_Text = new (std::nothrow) CQbxString();
  if (m_Text) m_Text->SetData(text);
}

void CQbxErrorFlag::ClearError() { m_State = kNoError; }

bool CQbxErrorFlag::IsError() const { return m_State == kTextError || m_State == kNumberError; }

const char* CQbxErrorFlag::GetErrorString() {
  if (m_State == kNoError) return nullptr;
  // SetError(int) makes no text object, so the first read of a number error makes it here.
  if (!m_Text) m_Text = new (std::nothrow) CQbxString();
  if (!m_Text) return nullptr;
  if (m_State == kNumberError) {
    // The longest result, ErrorCode=-2147483648, takes 21 characters and a zero, so 32 bytes hold
    // it.
    char text[32];
    std::snprintf(text, sizeof text, "ErrorCode=%d", m_Number);
    m_Text->SetData(text);
  }
  return m_Text->c_str();
}

int CQbxErrorFlag::GetErrorNum() const {
  switch (m_State) {
    case kTextError: return -1;
    case kNumberError: return m_Number;
    default: return 0;
  }
}

CQbxErrorFlag& CQbxErrorFlag::operator=(const CQbxErrorFlag& other) {
  if (this == &other) return *this;
  m_State = other.m_State;
  m_Number = other.m_Number;
  if (other.m_Text) {
    if (!m_Text) m_Text = new (std::nothrow) CQbxString();
    if (m_Text) *m_Text = *other.m_Text;
  } else if (m_Text) {
    m_Text->SetData("");
  }
  return *this;
}

namespace {
// The low priority number has it built before the module's static objects without this attribute,
// so their constructors can already use it.
CQbxErrorFlag g_LibraryError __attribute__((init_priority(101)));
}  // namespace

CQbxErrorFlag* CQbxErrorFlag::GetStaticObject() { return &g_LibraryError; }
