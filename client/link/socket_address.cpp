/*
 * Turns host and service texts into IPv4 addresses and ports, and reports the local machine's own
 * name and address. HostToAddress handles the fixed forms first and leaves other names to Resolve;
 * Fill then joins address and port into the sockaddr_in for the three From methods. Values pass
 * between these functions in host order, and Fill converts them to network order. Zero marks
 * failure in the port and address look-ups.
 */
#include "client/link/socket_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace client {

uint16_t ServiceToPort(const char* service) {
  if (!service || !*service) return 0;
  // The cast keeps the low 16 bits: "80" gives 80, but "70000" gives 4464.
  if (*service >= '0' && *service <= '9') return static_cast<uint16_t>(std::strtoul(service, nullptr, 10));
  servent* s = getservbyname(service, nullptr);
  return s ? ntohs(static_cast<uint16_t>(s->s_port)) : 0;
}

static bool LocalName(std::string& name) {
  char buffer[256] = {};
  // The last byte stays zero, so the name is terminated even if gethostname cuts it short.
  if (gethostname(buffer, sizeof buffer - 1) != 0) return false;
  name = buffer;
  return true;
}

static uint32_t Resolve(const char* name) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* result = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &result) != 0 || !result) return 0;
  // The AF_INET hint makes this cast valid; the address is copied out before the list is freed.
  uint32_t address = ntohl(reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr.s_addr);
  freeaddrinfo(result);
  return address;
}

uint32_t HostToAddress(const char* host) {
  std::string name;
  if (!host) {
    if (!LocalName(name)) return 0;
    host = name.c_str();
  }
  if (std::strcmp(host, "255.255.255.255") == 0) return INADDR_BROADCAST;
  in_addr dotted{};
  if (inet_aton(host, &dotted) != 0) return ntohl(dotted.s_addr);
  return Resolve(host);
}

bool GetLocalHostName(char* buffer, size_t size) {
  if (!buffer || size == 0) {
    errno = EINVAL;
    return false;
  }
  std::string name;
  if (!LocalName(name)) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* result = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &result) == 0 && result) {
    if (result->ai_canonname) name = result->ai_canonname;
    freeaddrinfo(result);
  }
  if (name.size() + 1 > size) {
    errno = ENOBUFS;
    return false;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  return true;
}

bool GetLocalAddressText(char* buffer, size_t size) {
  if (!buffer || size == 0) {
    errno = EINVAL;
    return false;
  }
  std::string name;
  if (!LocalName(name)) return false;
  uint32_t a = Resolve(name.c_str());
  if (a == 0) return false;
  char text[32];
  int n = std::snprintf(text, sizeof text, "%u.%u.%u.%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255);
  if (static_cast<size_t>(n) + 1 > size) {
    errno = ENOBUFS;
    return false;
  }
  std::memcpy(buffer, text, n + 1);
  return true;
}

static bool Fill(CSocketAddress& a, uint32_t address, const char* service, int family) {
  a.sa = {};
  a.sa.sin_family = static_cast<sa_family_t>(family);
  a.sa.sin_port = htons(ServiceToPort(service));
  a.sa.sin_addr.s_addr = htonl(address);
  // Any address with service "80" is true, with "0" false; a non-zero address passes even with
  // port 0. The fields are overwritten either way.
  return !(a.sa.sin_port == 0 && address == 0);
}

bool CSocketAddress::FromHostAndService(const char* host, const char* service, int family) {
  return Fill(*this, HostToAddress(host), service, family);
}
bool CSocketAddress::FromAnyAddress(const char* service, int family) { return Fill(*this, INADDR_ANY, service, family); }
bool CSocketAddress::FromBroadcastAddress(const char* service, int family) {
  return Fill(*this, INADDR_BROADCAST, service, family);
}

}  // namespace client
