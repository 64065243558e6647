// A receiving host on a UDP socket (POSIX): every datagram goes to the
// session with its arrival time, each frame is handed over 200 ms after its
// first packet at the latest, and the delivered NAL units are written to a
// file in byte-stream form. It stops after one second without a datagram,
// or when none came in the first ten seconds (a sender may be slow to start).
//
//   udp_receiver PORT OUT.h264      (PORT 0: any free port)
//
// It prints "listening on 127.0.0.1:PORT" once bound, and exits 1 when
// nothing arrived.
#include <tevrtp/tev_rtp_session.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

constexpr unsigned int kLatencyMs = 200;
constexpr int kIdleMs = 1000;
constexpr int kFirstMs = 10000;

// Writes every delivered unit; the packet is the session's, so it is
// copied out during the call.
class FileSink : public ITevRTPSessionSink {
 public:
  explicit FileSink(std::FILE* out) : out_(out) {}
  int OnRTPPacket(CTevRtpPacket* p) override {
    if (p->get_payload_size() > 0) {
      std::fwrite(p->get_payload_ptr(), 1, static_cast<size_t>(p->get_payload_size()), out_);
      units += 1;
    }
    return 0;
  }
  int units = 0;

 private:
  std::FILE* out_;
};

unsigned int NowMs() {
  using namespace std::chrono;
  static const steady_clock::time_point start = steady_clock::now();
  return static_cast<unsigned int>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

int BindLoopback(int port) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(addr);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    std::perror("udp_receiver: bind");
    if (fd >= 0) close(fd);
    return -1;
  }
  std::printf("listening on 127.0.0.1:%d\n", ntohs(addr.sin_port));
  std::fflush(stdout);
  return fd;
}

// Hands over the frames whose first packet came kLatencyMs ago (all of
// them when all is set); a frame already delivered whole gives 1 and
// nothing happens.
void CloseFrames(ITevRTPSession* session, std::map<unsigned int, unsigned int>& open, unsigned int now, bool all) {
  for (auto it = open.begin(); it != open.end();) {
    if (all || now - it->second >= kLatencyMs) {
      session->ForceHandoverFrame(it->first);
      it = open.erase(it);
    } else {
      ++it;
    }
  }
}

int Receive(int fd, ITevRTPSession* session) {
  std::vector<unsigned char> buf(65536);
  std::map<unsigned int, unsigned int> open;  // RTP timestamp -> first arrival
  int datagrams = 0;
  unsigned int last = NowMs();
  while (NowMs() - last < static_cast<unsigned int>(datagrams > 0 ? kIdleMs : kFirstMs)) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10) > 0) {
      const ssize_t n = recv(fd, buf.data(), buf.size(), 0);
      last = NowMs();
      if (n >= 12) {
        datagrams += 1;
        CTevRtpPacket packet(buf.data(), static_cast<int>(n));
        if (packet.get_payload_type() == 98) open.emplace(packet.get_timestamp(), last);
        session->InputReceivedData(buf.data(), static_cast<int>(n), last);
      }
    }
    CloseFrames(session, open, NowMs(), false);
  }
  CloseFrames(session, open, NowMs(), true);
  return datagrams;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: udp_receiver PORT OUT.h264\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::perror("udp_receiver: output file");
    return 2;
  }
  const int fd = BindLoopback(std::atoi(argv[1]));
  FileSink sink(out);
  ITevRTPSession* session = nullptr;
  CreateTevRTPSession(&session, &sink, 0xE5A1, 2);
  const int datagrams = fd >= 0 && session != nullptr ? Receive(fd, session) : 0;
  DestroyTevRTPSession(session);
  if (fd >= 0) close(fd);
  std::fclose(out);
  std::printf("received %d datagrams, wrote %d NAL units to %s\n", datagrams, sink.units, argv[2]);
  return datagrams > 0 ? 0 : 1;
}
