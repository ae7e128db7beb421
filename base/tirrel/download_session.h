// The pieces of Tirrel's HTTP download (libcurl standing in for the
// system's Internet functions):
//  - CQbxException: the failure code that the download throws and catches
//    inside itself; it never leaves the library.
//  - CQbxDownloadSession: one Internet session. It sends single GET
//    requests without automatic redirection and hands the body of a 2xx
//    answer to a sink. With the verbose flag its status hook reports the
//    connection (status 21): the library-wide error flag and a message box
//    read "Connection made!".
// Failures of the transfer are Internet error numbers as the system's
// Internet functions number them (12002 timeout, 12007 name not resolved,
// 12029 cannot connect, 12030 connection aborted, 12152 invalid server
// answer, 12004 anything else).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "base/tirrel/tirrel_export.h"

class TIRREL_API CQbxException {
 public:
  explicit CQbxException(int code = 0) : m_Code(code) {}
  int GetCode() const { return m_Code; }

  // Made by name (class record "CQbxException", schema 0xFFFF): code 0.
  static const char* GetClassName() { return "CQbxException"; }
  enum : uint32_t { kSchema = 0xFFFF };
  static CQbxException* CreateObject() { return new CQbxException(0); }

 private:
  int32_t m_Code;
};

class TIRREL_API CQbxDownloadSession {
 public:
  enum : uint32_t { kStatusConnectedToServer = 21 };
  enum : int { kAccessPreconfig = 0, kAccessDirect = 1 };

  // accessType kAccessPreconfig takes the system's proxy settings
  // (http_proxy and no_proxy), kAccessDirect none; agent may be null.
  CQbxDownloadSession(int accessType, const char* agent, bool verbose);
  ~CQbxDownloadSession();
  CQbxDownloadSession(const CQbxDownloadSession&) = delete;
  CQbxDownloadSession& operator=(const CQbxDownloadSession&) = delete;

  bool IsVerbose() const { return m_Verbose; }
  bool IsOpen() const { return m_Handle != nullptr; }
  // The status hook.
  void OnStatusCallback(uint32_t status);

  struct Answer {
    int32_t status = 0;
    std::string rawHeaders;  // the last answer's header lines, CR LF each
  };
  // Receives the body of a 2xx answer in pieces of up to 4096 bytes; false
  // stops the transfer.
  using BodySink = std::function<bool(const char* data, size_t size)>;
  // One GET request for an http:// URL, credentials when user is not null.
  // 0, or the Internet error number of a failed transfer; a transfer that
  // the sink stopped returns 0 with *stopped set.
  uint32_t SendRequest(const std::string& url, const char* user, const char* password, const BodySink& body,
                       Answer* answer, bool* stopped);

 private:
  void* m_Handle;  // the session's transfer handle
  bool m_Verbose;
  int m_AccessType;
};
