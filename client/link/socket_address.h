// IPv4 socket addresses (CSocketAddress) and the name look-ups of the
// client's sockets. A CSocketAddress is the platform's 16-byte sockaddr_in;
// two addresses are equal when family, port and address are.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace client {

struct CSocketAddress {
  sockaddr_in sa{};

  bool operator==(const CSocketAddress& other) const {
    return sa.sin_family == other.sa.sin_family && sa.sin_port == other.sa.sin_port &&
           sa.sin_addr.s_addr == other.sa.sin_addr.s_addr;
  }
  // Family, port and address filled from a resolved host and a service;
  // each is true unless both the address and the port came out zero.
  bool FromHostAndService(const char* host, const char* service, int family);
  bool FromAnyAddress(const char* service, int family);
  bool FromBroadcastAddress(const char* service, int family);
  uint16_t port() const { return ntohs(sa.sin_port); }
  uint32_t address() const { return ntohl(sa.sin_addr.s_addr); }  // host order
};
static_assert(sizeof(CSocketAddress) == 16);

// A text beginning with a digit is a decimal port, else a service name
// (getservbyname, any protocol); 0 when unknown.
uint16_t ServiceToPort(const char* service);
// Host order; nullptr is the local host name, a dotted text is taken as it
// is, "255.255.255.255" the broadcast address, other texts are resolved
// (first address). 0 when nothing resolves.
uint32_t HostToAddress(const char* host);
// The host name (the official name when it resolves). False with errno
// EINVAL for an empty buffer, ENOBUFS when the name does not fit.
bool GetLocalHostName(char* buffer, size_t size);
// The first address of the local host as "%u.%u.%u.%u".
bool GetLocalAddressText(char* buffer, size_t size);

}  // namespace client
