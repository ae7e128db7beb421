// CClientApp: the application object of Velmora. InitInstance hands a
// running copy the request to open its login and ends, or takes the
// instance lock and runs the hidden main dialog for the life of the process.
#pragma once

namespace client {

class CClientApp {
 public:
  // The whole start-up; false in every case (the process ends afterwards
  // with 0 unless the main dialog ended it with its own code).
  bool InitInstance();
  int ExitInstance() { return 0; }  // sockets need no clean-up on Linux
};

}  // namespace client
