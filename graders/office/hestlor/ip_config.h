// The system's IP configuration as the adapter item reads it: per adapter
// its IPv4 addresses with their masks and its gateway, and the DNS
// servers.
//
// The Linux source reads the interfaces from getifaddrs (loopback left out,
// as the adapter list of the IP helper leaves it out), the default gateway
// of each interface from /proc/net/route and the DNS servers from the
// "nameserver" lines of resolv.conf. Tests substitute a source of their own
// or point the Linux source at other files.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hestlor {

struct AdapterInfo {
  std::string name;
  std::vector<std::pair<std::string, std::string>> addresses;  // address, mask
  std::string gateway;  // "0.0.0.0" without one
};

class IpConfigSource {
 public:
  virtual ~IpConfigSource() = default;
  // nullopt when the query fails.
  virtual std::optional<std::vector<AdapterInfo>> Adapters() = 0;
  virtual std::optional<std::vector<std::string>> DnsServers() = 0;
};

class LinuxIpConfigSource : public IpConfigSource {
 public:
  std::optional<std::vector<AdapterInfo>> Adapters() override;
  std::optional<std::vector<std::string>> DnsServers() override;

  std::string m_RouteFile = "/proc/net/route";
  std::string m_ResolverFile = "/etc/resolv.conf";
};

// The source the marker asks; a test may install its own (null: Linux).
IpConfigSource& CurrentIpConfigSource();
void SetIpConfigSource(IpConfigSource* source);

}  // namespace hestlor
