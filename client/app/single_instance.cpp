/*
 * Lets a second copy of the client reach the first and hand it a window message over a local
 * socket. PostToRunningClient connects to the path from MainWindowSocketPath and sends one line
 * made by FormatHandOver, which ParseHandOver turns back into the three numbers.
 */
#include "client/app/single_instance.h"

#include <QLocalSocket>

#include <cstdio>
#include <filesystem>

#include "platform/fs/fs.h"

namespace client {

std::string MainWindowSocketPath() {
  std::error_code ec;
  const std::filesystem::path run = platform::fs::SystemRoot() / "run";
  std::filesystem::create_directories(run, ec);
  // The folder itself is checked, not the error of the create call, so one that was already there
  // counts as well.
  if (!std::filesystem::is_directory(run, ec)) return {};
  return (run / "VelmoraV5.0.window").string();
}

std::string FormatHandOver(const HandOver& h) {
  char line[80];
  std::snprintf(line, sizeof line, "%#x %lu %ld\n", h.id, static_cast<unsigned long>(h.wParam),
                static_cast<long>(h.lParam));
  return line;
}

bool ParseHandOver(const std::string& line, HandOver& h) {
  unsigned long id = 0, w = 0;
  long l = 0;
  // %li accepts both forms that %#x writes: "0x111" for 273 and a bare "0" for zero.
  if (std::sscanf(line.c_str(), "%li %lu %ld", reinterpret_cast<long*>(&id), &w, &l) != 3) return false;
  h.id = static_cast<uint32_t>(id);
  h.wParam = static_cast<uintptr_t>(w);
  h.lParam = static_cast<intptr_t>(l);
  return true;
}

bool PostToRunningClient(const HandOver& h) {
  const std::string path = MainWindowSocketPath();
  if (path.empty()) return false;
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(path));
  if (!socket.waitForConnected(2000)) return false;
  const std::string line = FormatHandOver(h);
  socket.write(line.data(), static_cast<qint64>(line.size()));
  // True means the line was written within two seconds, not that the other copy has acted on it.
  const bool ok = socket.waitForBytesWritten(2000);
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(1000);
  return ok;
}

bool AcquireInstanceLock() { return platform::fs::AcquireNamedLock(kInstanceLockName); }

}  // namespace client
