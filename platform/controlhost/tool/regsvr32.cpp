// regsvr32 [/u] [/s] <control file>: registers or unregisters a control
// module in the registry store, as the Windows tool does. Without /s the
// outcome is printed (there is no one to show a box to); the exit code is
// regsvr32's: 0 done, 1 bad arguments, 3 not loadable, 4 no entry, 5 the
// entry failed.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/controlhost/register_server.h"
#include "platform/text/text.h"

int main(int argc, char** argv) {
  bool unregister = false, silent = false;
  std::string file;
  int files = 0;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.size() == 2 && (arg[0] == '/' || arg[0] == '-')) {
      const char option = static_cast<char>(arg[1] | 0x20);
      if (option == 'u') { unregister = true; continue; }
      if (option == 's') { silent = true; continue; }
    }
    // A flag is "/" and a word ("/i:cmd"); an argument with a second "/"
    // is a file named by its absolute path, as the client passes it here.
    if (!arg.empty() && arg[0] == '/' && arg.find('/', 1) == std::string_view::npos) {
      if (!silent) std::fprintf(stderr, "Unrecognized flag: %s\n", argv[i]);
      return 1;
    }
    // File names on the command line are UTF-8; the system speaks GBK.
    file = platform::text::Utf8ToGbkLossy(arg);
    ++files;
  }
  if (files != 1) {
    if (!silent) std::fprintf(stderr, "Usage: regsvr32 [/u] [/s] dllname\n");
    return 1;
  }
  const platform::com::RegsvrResult result =
      unregister ? platform::com::unregisterServer(file) : platform::com::registerServer(file);
  if (!silent) {
    std::FILE* out = result.ok() ? stdout : stderr;
    std::fprintf(out, "%s\n", platform::text::GbkToUtf8Lossy(result.message).c_str());
  }
  return static_cast<int>(result.status);
}
