// A UDP socket for the host programs (POSIX), IPv4 or IPv6. The library
// opens no sockets; the host owns them. Receives are bounded by the
// caller's buffer, and a datagram larger than it is reported as truncated,
// never overrun.
#ifndef TEVRTP_HOSTKIT_UDP_SOCKET_H
#define TEVRTP_HOSTKIT_UDP_SOCKET_H

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace hostkit {

// One resolved address and port.
struct UdpEndpoint {
  sockaddr_storage address{};
  socklen_t length = 0;
  int family = AF_UNSPEC;

  UdpEndpoint WithPort(uint16_t port) const;
  // The loopback address of the same family, on port.
  UdpEndpoint Loopback(uint16_t port) const;
  uint16_t Port() const;
  // The numeric address: "127.0.0.1", "::1".
  std::string Host() const;
  // "127.0.0.1:5004", "[::1]:5004".
  std::string Text() const;
};

// A host name, an IPv4 or an IPv6 address (the first address the resolver
// gives). Names with characters that no host name has are refused without
// asking the resolver. False with a message.
bool ResolveUdp(const std::string& host, uint16_t port, UdpEndpoint& out, std::string& error);

class UdpSocket {
 public:
  UdpSocket() = default;
  ~UdpSocket();
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // Binds to the endpoint (port 0: the system picks one). False with a message.
  bool Bind(const UdpEndpoint& at, std::string& error);
  // Opens an unbound socket of the family for sending only.
  bool Open(int family, std::string& error);
  // Asks for a receive buffer of bytes; the system may grant less.
  void SetReceiveBuffer(int bytes);
  uint16_t LocalPort() const;

  bool SendTo(const UdpEndpoint& to, const uint8_t* data, size_t len);
  // Waits up to timeout_ms (0: no wait) for a datagram. Returns its length,
  // 0 when none came, -1 on an error; *truncated tells a datagram that did
  // not fit into capacity bytes (only capacity bytes are stored).
  long Receive(uint8_t* buffer, size_t capacity, int timeout_ms, bool* truncated);

 private:
  int fd_ = -1;
};

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_UDP_SOCKET_H
