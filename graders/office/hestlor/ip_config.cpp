/*
 * Builds the adapter and DNS lists from the system and decides which source callers get. Adapters
 * first groups the IPv4 addresses by interface name, then uses the same names to fill in gateways
 * from the route table. CurrentIpConfigSource looks at g_Source on each call, so a change through
 * SetIpConfigSource shows at the next one.
 */
#include "graders/office/hestlor/ip_config.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace hestlor {

namespace {

std::string Dotted(const sockaddr* address) {
  if (address == nullptr || address->sa_family != AF_INET) return "0.0.0.0";
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  return text;
}

IpConfigSource* g_Source = nullptr;

}  // namespace

std::optional<std::vector<AdapterInfo>> LinuxIpConfigSource::Adapters() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::nullopt;
  std::vector<AdapterInfo> adapters;
  for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    if (entry->ifa_flags & IFF_LOOPBACK) continue;
    // getifaddrs gives one entry per address, so an interface with two addresses comes up twice
    // and is found again by name. The pointer is looked up anew for each entry because push_back
    // may move the elements.
    AdapterInfo* adapter = nullptr;
    for (AdapterInfo& a : adapters)
      if (a.name == entry->ifa_name) adapter = &a;
    if (adapter == nullptr) {
      adapters.push_back(AdapterInfo{entry->ifa_name, {}, "0.0.0.0"});
      adapter = &adapters.back();
    }
    adapter->addresses.emplace_back(Dotted(entry->ifa_addr), Dotted(entry->ifa_netmask));
  }
  freeifaddrs(list);

  // Default routes: destination 00000000; the gateway is little-endian hex.
  std::ifstream routes(m_RouteFile);
  std::string line;
  std::getline(routes, line);  // header
  while (std::getline(routes, line)) {
    std::istringstream fields(line);
    std::string name, destination, gateway;
    if (!(fields >> name >> destination >> gateway) || destination != "00000000") continue;
    unsigned long value = 0;
    if (std::sscanf(gateway.c_str(), "%lx", &value) != 1) continue;
    in_addr address{};
    // Stored without htonl: on a little-endian machine 010AA8C0 becomes the bytes C0 A8 0A 01,
    // which is 192.168.10.1.
    address.s_addr = static_cast<in_addr_t>(value);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    for (AdapterInfo& a : adapters)
      if (a.name == name && a.gateway == "0.0.0.0") a.gateway = text;
  }
  return adapters;
}

std::optional<std::vector<std::string>> LinuxIpConfigSource::DnsServers() {
  std::ifstream resolver(m_ResolverFile);
  // nullopt means the file could not be opened; one without nameserver lines gives an empty list.
  if (!resolver) return std::nullopt;
  std::vector<std::string> servers;
  std::string line;
  while (std::getline(resolver, line)) {
    std::istringstream fields(line);
    std::string keyword, server;
    if (fields >> keyword >> server && keyword == "nameserver") servers.push_back(server);
  }
  return servers;
}

IpConfigSource& CurrentIpConfigSource() {
  static LinuxIpConfigSource system;
  return g_Source != nullptr ? *g_Source : system;
}

// The source is not owned and must live until another one or null replaces it.
void SetIpConfigSource(IpConfigSource* source) { g_Source = source; }

}  // namespace hestlor
