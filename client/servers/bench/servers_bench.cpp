// Runs the simulated FTP and web servers on given loopback ports over a
// native folder until standard input closes, for the throughput comparison
// in servers_bench.sh (not a test).
// Usage: servers_bench FOLDER FTP_PORT WEB_PORT
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "client/servers/ftp_server.h"
#include "client/servers/web_server.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s FOLDER FTP_PORT WEB_PORT\n", argv[0]);
    return 2;
  }
  std::string folder = argv[1];
  velmora::servers::CFtpServer ftp;
  ftp.SetControlPort(static_cast<uint16_t>(std::atoi(argv[2])));
  int rc = ftp.StartServer("exam", "secret", folder, folder + "/../ftp.log", 0);
  velmora::servers::CWebServer web;
  int ok = web.StartServer(folder, "index.html", std::atoi(argv[3]), 0, folder + "/../web.log");
  std::printf("ftp %d web %d\n", rc, ok);
  std::fflush(stdout);
  char c;
  while (read(0, &c, 1) > 0) {
  }
  web.Shutdown();
  ftp.StopServer();
  return rc == 0 && ok == 1 ? 0 : 1;
}
