// CQbxInternetService::DownLoadHTTP: fetches one http:// resource into a
// local file with a single GET request, following at most one redirection
// (301, 302, 303) and asking the user-interface layer for a password on a
// 401 answer (platform::ui::Questions::AskAuthRetry; headless: no retry).
//
// Result: the bytes written, or a negative code with its message in the
// library-wide error flag (CQbxErrorFlag::GetStaticObject(), cleared when
// the call starts):
//   -1 "Error: can only use URLs beginning with http://"
//   -1 "Access denied: Invalid password\n"
//   -2 "Error: Site redirects with no new location"
//   -2 "Error: the redirected URL could not be parsed."
//   -2 "Error: the redirected URL does not reference a HTTP resource."
//   -2 "Error: Got status code %d"  (any answer that is not 2xx; 200 after
//                                     a redirection)
//   -2 "Error: cannot create file %s"
//   -2 "InternetException Error:(%d)" (the Internet error number)
// The body goes to a temporary file beside the target that replaces it only
// when the whole body arrived, so a failed download leaves no file or the
// old one intact.
#pragma once

#include <cstdint>

#include "base/tirrel/tirrel_export.h"

class TIRREL_API CQbxInternetService {
 public:
  CQbxInternetService() {}
  ~CQbxInternetService() {}
  CQbxInternetService& operator=(const CQbxInternetService&) { return *this; }

  // The last three texts are not read.
  int32_t DownLoadHTTP(const char* file, const char* url, const char*, const char*, const char*);
  static int32_t DownLoadHTTP(const char* file, const char* url);
};
