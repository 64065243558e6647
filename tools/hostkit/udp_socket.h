// A UDP socket on IPv4 for the host programs (POSIX). The library opens no
// sockets; the host owns them. Receives are bounded by the caller's buffer,
// and a datagram larger than it is reported as truncated, never overrun.
#ifndef TEVRTP_HOSTKIT_UDP_SOCKET_H
#define TEVRTP_HOSTKIT_UDP_SOCKET_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace hostkit {

// A dotted IPv4 address such as 127.0.0.1 (no host names).
bool IsIpv4Address(const std::string& address);

class UdpSocket {
 public:
  UdpSocket() = default;
  ~UdpSocket();
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // Binds to address:port (port 0: the system picks one). False with a message.
  bool Bind(const std::string& address, uint16_t port, std::string& error);
  // Opens an unbound socket for sending only.
  bool Open(std::string& error);
  // Asks for a receive buffer of bytes; the system may grant less.
  void SetReceiveBuffer(int bytes);
  uint16_t LocalPort() const;

  bool SendTo(const std::string& address, uint16_t port, const uint8_t* data, size_t len);
  // Waits up to timeout_ms (0: no wait) for a datagram. Returns its length,
  // 0 when none came, -1 on an error; *truncated tells a datagram that did
  // not fit into capacity bytes (only capacity bytes are stored).
  long Receive(uint8_t* buffer, size_t capacity, int timeout_ms, bool* truncated);

 private:
  int fd_ = -1;
};

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_UDP_SOCKET_H
