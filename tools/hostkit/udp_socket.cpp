/*
 * Resolves host names into socket addresses and moves datagrams over one descriptor per UdpSocket.
 * ResolveUdp fills an endpoint, Bind or Open creates the descriptor for its family, and SendTo and
 * Receive then use it. Without a descriptor those two report failure instead of calling the
 * system. The destructor closes it.
 */
#include "udp_socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hostkit {
namespace {

// Letters, digits, '-', '.' (names and IPv4), ':' and '%' (IPv6 with a zone).
bool LooksLikeHost(const std::string& host) {
  // The check runs before any lookup, so an empty or overlong name costs no resolver call.
  // Underscores pass as well.
  if (host.empty() || host.size() > 253) return false;
  for (char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == ':' || c == '%' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Reads e.family, so the family must be set first; anything but AF_INET6 is written as IPv4. The
// port is stored in network byte order.
void SetPort(UdpEndpoint& e, uint16_t port) {
  if (e.family == AF_INET6) {
    reinterpret_cast<sockaddr_in6*>(&e.address)->sin6_port = htons(port);
  } else {
    reinterpret_cast<sockaddr_in*>(&e.address)->sin_port = htons(port);
  }
}

}  // namespace

UdpEndpoint UdpEndpoint::WithPort(uint16_t port) const {
  UdpEndpoint e = *this;
  SetPort(e, port);
  return e;
}

UdpEndpoint UdpEndpoint::Loopback(uint16_t port) const {
  UdpEndpoint e;
  // An endpoint with no family yet gets the IPv4 loopback.
  e.family = family == AF_INET6 ? AF_INET6 : AF_INET;
  if (e.family == AF_INET6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&e.address);
    a->sin6_family = AF_INET6;
    a->sin6_addr = in6addr_loopback;
    e.length = sizeof(sockaddr_in6);
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&e.address);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    e.length = sizeof(sockaddr_in);
  }
  SetPort(e, port);
  return e;
}

uint16_t UdpEndpoint::Port() const {
  // sin_port and sin6_port lie at the same offset.
  return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
}

std::string UdpEndpoint::Host() const {
  // The "?" stays when inet_ntop fails. The buffer fits the longest IPv6 text, and so any IPv4
  // one. An IPv6 zone is not part of the result.
  char host[INET6_ADDRSTRLEN] = "?";
  if (family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&address)->sin6_addr, host, sizeof(host));
  } else {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&address)->sin_addr, host, sizeof(host));
  }
  return host;
}

std::string UdpEndpoint::Text() const {
  const std::string host = Host();
  // The brackets keep the colons of an IPv6 address apart from the one before the port.
  return (family == AF_INET6 ? "[" + host + "]" : host) + ":" + std::to_string(Port());
}

bool ResolveUdp(const std::string& host, uint16_t port, UdpEndpoint& out, std::string& error) {
  if (!LooksLikeHost(host)) {
    error = "'" + host + "' is not a host name or an IPv4 or IPv6 address";
    return false;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type the resolver may list each address once per type.
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (rc != 0 || found == nullptr) {
    error = "cannot resolve '" + host + "': " + gai_strerror(rc);
    return false;
  }
  // sockaddr_storage is large enough for either family. The copy has to come before freeaddrinfo,
  // which releases found and its address.
  std::memcpy(&out.address, found->ai_addr, found->ai_addrlen);
  out.length = static_cast<socklen_t>(found->ai_addrlen);
  out.family = found->ai_family;
  freeaddrinfo(found);
  // No service was passed to getaddrinfo, so the port is filled in here, after the copy that would
  // overwrite it.
  SetPort(out, port);
  return true;
}

UdpSocket::~UdpSocket() {
  if (fd_ >= 0) close(fd_);
}

bool UdpSocket::Open(int family, std::string& error) {
  fd_ = socket(family, SOCK_DGRAM, 0);
  if (fd_ < 0) {
    error = std::string("cannot open a UDP socket: ") + std::strerror(errno);
    return false;
  }
  return true;
}

bool UdpSocket::Bind(const UdpEndpoint& at, std::string& error) {
  if (!Open(at.family, error)) return false;
  // When this fails, the descriptor stays in fd_ until the destructor closes it.
  if (bind(fd_, reinterpret_cast<const sockaddr*>(&at.address), at.length) != 0) {
    error = "cannot bind UDP " + at.Text() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void UdpSocket::SetReceiveBuffer(int bytes) {
  // Does nothing before Bind or Open, and a refusal by the system goes unreported.
  if (fd_ >= 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
}

uint16_t UdpSocket::LocalPort() const {
  sockaddr_storage addr{};
  socklen_t len = sizeof(addr);
  // Asks the system rather than remembering the request, so after a bind to port 0 this gives the
  // port actually picked. 0 means no socket or a failed query.
  if (fd_ < 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
  return ntohs(reinterpret_cast<const sockaddr_in*>(&addr)->sin_port);
}

bool UdpSocket::SendTo(const UdpEndpoint& to, const uint8_t* data, size_t len) {
  if (fd_ < 0) return false;
  const ssize_t n = sendto(fd_, data, len, 0, reinterpret_cast<const sockaddr*>(&to.address), to.length);
  return n == static_cast<ssize_t>(len);
}

long UdpSocket::Receive(uint8_t* buffer, size_t capacity, int timeout_ms, bool* truncated) {
  // Cleared first, so every early return leaves it false.
  if (truncated != nullptr) *truncated = false;
  if (fd_ < 0) return -1;
  pollfd p{fd_, POLLIN, 0};
  const int ready = poll(&p, 1, timeout_ms);
  // A signal that interrupts the wait counts as no datagram, so 0 can come back before timeout_ms
  // is over.
  if (ready < 0) return errno == EINTR ? 0 : -1;
  if (ready == 0) return 0;
  // MSG_TRUNC makes recv return the datagram's real length while it still
  // stores at most capacity bytes.
  const ssize_t n = recv(fd_, buffer, capacity, MSG_TRUNC);
  if (n < 0) return errno == EAGAIN || errno == EINTR ? 0 : -1;
  // With capacity 1500, a datagram of 2000 bytes gives n = 2000 and returns 1500 with the flag
  // set; one of exactly 1500 is complete.
  if (static_cast<size_t>(n) > capacity) {
    if (truncated != nullptr) *truncated = true;
    return static_cast<long>(capacity);
  }
  // An empty datagram also returns 0, the same as none.
  return static_cast<long>(n);
}

}  // namespace hostkit
