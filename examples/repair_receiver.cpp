// A receiving host with the library's repair loop, over UDP loopback
// (POSIX). It throws away one media datagram in ten on purpose (never the
// last: a loss shows only by what comes after it), so that the loop has
// something to mend: the repair receiver NACKs what the FEC that came
// cannot rebuild, turns the RTX packets back into the originals for the
// session, and sends a reception report (with the loss runs the sender's
// FEC plan follows, and the echo of its last SR) once a second, all to the
// address the RTP came from. It closes each frame 200 ms after its first packet, stops after a
// second without a datagram, and exits 0 when every NAL unit of the
// sender's 100 frames of three reached the sink whole.
//
//   repair_receiver PORT      (PORT 0: any free port)
//
// It prints "listening on 127.0.0.1:PORT" once bound.
#include <tevrtp/tev_repair.h>
#include <tevrtp/tev_rtp_session.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

constexpr uint32_t kSsrc = 0x5E4D0003;
constexpr unsigned int kWaitMs = 200;
constexpr int kExpectedUnits = 300;

int64_t NowUs() {
  using namespace std::chrono;
  static const steady_clock::time_point start = steady_clock::now();
  return duration_cast<microseconds>(steady_clock::now() - start).count();
}
unsigned int NowMs() { return static_cast<unsigned int>(NowUs() / 1000); }

struct CountingSink : ITevRTPSessionSink {
  int OnRTPPacket(CTevRtpPacket* p) override {
    (p->get_packet_type() == packet_type_complete ? whole : broken) += 1;
    return 0;
  }
  int whole = 0;
  int broken = 0;
};

struct Host {
  int fd = -1;
  sockaddr_in peer{};
  bool heard = false;
  ITevRTPSession* session = nullptr;
  ITevRepairReceiver* repair = nullptr;
  std::map<unsigned int, unsigned int> open;  // RTP timestamp -> first arrival
  int media = 0;

  void SendRtcp(const unsigned char* data, int len) {
    if (heard) sendto(fd, data, static_cast<size_t>(len), 0, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer));
  }
  // A datagram for the session: media and FEC as they came, RTX as the
  // original the repair receiver gives back.
  void Take(unsigned char* data, int len) {
    std::vector<unsigned char> original(static_cast<size_t>(len));
    int original_len = len;
    const int rc = repair->OnReceivedPacket(data, len, NowUs(), original.data(), &original_len);
    if (rc == 1) {
      session->InputReceivedData(original.data(), original_len, NowMs());
      return;
    }
    if (rc != 0) return;
    CTevRtpPacket packet(data, len);
    if (packet.get_payload_type() == 98) open.emplace(packet.get_timestamp(), NowMs());
    session->InputReceivedData(data, len, NowMs());
  }
  // What the repair receiver has due: NACKs now, a report once a second.
  void Serve() {
    unsigned char rtcp[TEV_REPAIR_RTCP_CAPACITY];
    for (;;) {
      int len = sizeof(rtcp);
      if (repair->PollRtcp(NowUs(), rtcp, &len) != 1) break;
      SendRtcp(rtcp, len);
    }
    for (auto it = open.begin(); it != open.end();) {
      if (NowMs() - it->second < kWaitMs) {
        ++it;
        continue;
      }
      session->ForceHandoverFrame(it->first);
      it = open.erase(it);
    }
  }
};

int BindLoopback(int port) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(addr);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    std::perror("repair_receiver: bind");
    if (fd >= 0) close(fd);
    return -1;
  }
  std::printf("listening on 127.0.0.1:%d\n", ntohs(addr.sin_port));
  std::fflush(stdout);
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: repair_receiver PORT\n");
    return 2;
  }
  Host host;
  CountingSink sink;
  host.fd = BindLoopback(std::atoi(argv[1]));
  tev_repair_receiver_config_t c{};
  c.size = sizeof(c);
  c.own_ssrc = kSsrc;
  c.nack = 1;
  c.frame_wait_ms = kWaitMs;
  c.rtt_ms = 10;
  c.margin_ms = 10;
  c.poll_interval_ms = 5;
  c.report_interval_ms = 1000;
  std::memcpy(c.cname, "repair_receiver", 15);
  c.cname_length = 15;
  CreateTevRTPSession(&host.session, &sink, kSsrc, 2);
  if (host.fd < 0 || host.session == nullptr || CreateTevRepairReceiver(&c, &host.repair) != 0) {
    std::fprintf(stderr, "repair_receiver: no socket, session or repair receiver\n");
    return 1;
  }
  std::vector<unsigned char> buf(65536);
  int64_t last = NowUs();
  int datagrams = 0, dropped = 0;
  while (NowUs() - last < (datagrams > 0 ? 1000000 : 10000000)) {
    pollfd p{host.fd, POLLIN, 0};
    if (poll(&p, 1, 5) > 0) {
      socklen_t from_len = sizeof(host.peer);
      const ssize_t n = recvfrom(host.fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&host.peer), &from_len);
      host.heard = true;
      last = NowUs();
      if (n < 8) continue;
      datagrams += 1;
      // RTCP from the sender (types 200 to 206 put 72 to 78 here): its SR.
      if ((buf[1] & 0x7F) >= 72 && (buf[1] & 0x7F) <= 78) {
        host.repair->OnReceivedRtcp(buf.data(), static_cast<int>(n), NowUs());
        continue;
      }
      if ((buf[1] & 0x7F) == 98 && ++host.media % 10 == 5) {
        dropped += 1;  // lost on purpose
        continue;
      }
      host.Take(buf.data(), static_cast<int>(n));
    }
    host.Serve();
  }
  for (const auto& f : host.open) host.session->ForceHandoverFrame(f.first);
  tev_repair_receiver_counters_t k{};
  k.size = sizeof(k);
  host.repair->GetCounters(&k);
  std::printf("%d datagrams, %d media dropped on purpose; %lld NACKs, %lld resent back in time; %d units whole, %d not\n",
              datagrams, dropped, static_cast<long long>(k.nacks_sent), static_cast<long long>(k.recovered),
              sink.whole, sink.broken);
  DestroyTevRepairReceiver(host.repair);
  DestroyTevRTPSession(host.session);
  close(host.fd);
  return sink.whole == kExpectedUnits && sink.broken == 0 ? 0 : 1;
}
