/*
 * Keeps one process-wide list of ProgIDs with their factories and starts servers from it. The list
 * fills itself with the built-in servers on first use, and the functions that read or change it
 * hold its mutex while they do. Starting a server copies the factory under the lock and runs it
 * after the lock is released.
 */
#include "platform/automation/servers.h"

#include <mutex>
#include <utility>

#include "platform/automation/access_server.h"
#include "platform/automation/internet_explorer_server.h"
#include "platform/automation/excel_server.h"
#include "platform/automation/photoshop_server.h"
#include "platform/automation/powerpoint_server.h"
#include "platform/automation/word_server.h"
#include "platform/text/text.h"

namespace platform::automation {

namespace {

struct Entry {
  std::string progId;
  ServerFactory factory;
};

struct Table {
  std::mutex mutex;
  std::vector<Entry> entries;
  Table() {
    for (auto& [progId, factory] : photoshop::BuiltInServers()) entries.push_back({progId, factory});
    for (auto& [progId, factory] : internet_explorer::BuiltInServers()) entries.push_back({progId, factory});
    for (auto& [progId, factory] : excel::BuiltInServers()) entries.push_back({progId, factory});
    for (auto& [progId, factory] : word::BuiltInServers()) entries.push_back({progId, factory});
    for (auto& [progId, factory] : powerpoint::BuiltInServers()) entries.push_back({progId, factory});
    for (auto& [progId, factory] : access::BuiltInServers()) entries.push_back({progId, factory});
  }
};

// A function-local static is built once, on the first call, even when threads race for it, so the
// constructor fills the entries without taking the mutex.
Table& TheTable() {
  static Table table;
  return table;
}

}  // namespace

ObjectPtr createObject(std::string_view progId) {
  ServerFactory factory;
  {
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (const Entry& e : t.entries)
      if (text::EqualsNoCase(e.progId, progId)) factory = e.factory;
  }
  if (!factory) throw Error(kErrorClassNotRegistered, "no automation server for " + std::string(progId));
  // Runs outside the lock because the mutex is not recursive: a factory that itself called
  // createObject would otherwise deadlock.
  ObjectPtr object = factory();
  if (!object) throw Error(kErrorFail, std::string(progId) + " did not start");
  return object;
}

ServerFactory registerServer(std::string_view progId, ServerFactory factory) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  for (auto it = t.entries.begin(); it != t.entries.end(); ++it) {
    if (!text::EqualsNoCase(it->progId, progId)) continue;
    // Moved out before the entry is overwritten or erased, since either would destroy the factory
    // the caller gets back.
    ServerFactory previous = std::move(it->factory);
    if (factory)
      it->factory = std::move(factory);
    else
      t.entries.erase(it);
    return previous;
  }
  if (factory) t.entries.push_back({std::string(progId), std::move(factory)});
  return nullptr;
}

std::vector<std::string> registeredServers() {
  Table& t = TheTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  std::vector<std::string> ids;
  for (const Entry& e : t.entries) ids.push_back(e.progId);
  return ids;
}

}  // namespace platform::automation
