#include "udp_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hostkit {
namespace {

bool MakeAddress(const std::string& address, uint16_t port, sockaddr_in& out) {
  std::memset(&out, 0, sizeof(out));
  out.sin_family = AF_INET;
  out.sin_port = htons(port);
  return inet_pton(AF_INET, address.c_str(), &out.sin_addr) == 1;
}

}  // namespace

bool IsIpv4Address(const std::string& address) {
  in_addr a;
  return inet_pton(AF_INET, address.c_str(), &a) == 1;
}

UdpSocket::~UdpSocket() {
  if (fd_ >= 0) close(fd_);
}

bool UdpSocket::Open(std::string& error) {
  fd_ = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd_ < 0) {
    error = std::string("cannot open a UDP socket: ") + std::strerror(errno);
    return false;
  }
  return true;
}

bool UdpSocket::Bind(const std::string& address, uint16_t port, std::string& error) {
  sockaddr_in addr;
  if (!MakeAddress(address, port, addr)) {
    error = "not an IPv4 address: '" + address + "'";
    return false;
  }
  if (!Open(error)) return false;
  if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    error = "cannot bind UDP " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void UdpSocket::SetReceiveBuffer(int bytes) {
  if (fd_ >= 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
}

uint16_t UdpSocket::LocalPort() const {
  sockaddr_in addr;
  socklen_t len = sizeof(addr);
  if (fd_ < 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
  return ntohs(addr.sin_port);
}

bool UdpSocket::SendTo(const std::string& address, uint16_t port, const uint8_t* data, size_t len) {
  sockaddr_in addr;
  if (fd_ < 0 || !MakeAddress(address, port, addr)) return false;
  const ssize_t n = sendto(fd_, data, len, 0, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  return n == static_cast<ssize_t>(len);
}

long UdpSocket::Receive(uint8_t* buffer, size_t capacity, int timeout_ms, bool* truncated) {
  if (truncated != nullptr) *truncated = false;
  if (fd_ < 0) return -1;
  pollfd p{fd_, POLLIN, 0};
  const int ready = poll(&p, 1, timeout_ms);
  if (ready < 0) return errno == EINTR ? 0 : -1;
  if (ready == 0) return 0;
  // MSG_TRUNC makes recv return the datagram's real length while it still
  // stores at most capacity bytes.
  const ssize_t n = recv(fd_, buffer, capacity, MSG_TRUNC);
  if (n < 0) return errno == EAGAIN || errno == EINTR ? 0 : -1;
  if (static_cast<size_t>(n) > capacity) {
    if (truncated != nullptr) *truncated = true;
    return static_cast<long>(capacity);
  }
  return static_cast<long>(n);
}

}  // namespace hostkit
