// A sending host with the library's repair loop, over UDP loopback (POSIX):
// 100 frames of three NAL units, 25 a second, each frame's packets
// protected by Reed-Solomon parity as the repair sender plans it from the
// receiver's reports (rs:auto), and every NACK answered with RFC 4588 RTX
// within the library's bounds; a sender report once a second lets the
// receiver's reports time the round trip. One socket sends the RTP and the
// SRs and takes the RTCP that comes back.
//
//   repair_sender PORT      (the receiver's port on 127.0.0.1)
#include <tevrtp/rtp_rs_packet.h>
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
#include <vector>

namespace {

constexpr uint32_t kSsrc = 0x5E4D0001;
constexpr uint32_t kRtxSsrc = 0x5E4D0002;
constexpr int kFrames = 100;
constexpr int kUnits = 3;
constexpr int kUnitBytes = 1000;
constexpr int64_t kFrameUs = 40000;

// The wall clock as a 64-bit NTP timestamp (seconds since 1900, fraction).
uint64_t NtpNow() {
  using namespace std::chrono;
  const int64_t us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  const uint64_t seconds = static_cast<uint64_t>(us / 1000000) + 2208988800u;
  return seconds << 32 | (static_cast<uint64_t>(us % 1000000) << 32) / 1000000u;
}

int64_t NowUs() {
  using namespace std::chrono;
  static const steady_clock::time_point start = steady_clock::now();
  return duration_cast<microseconds>(steady_clock::now() - start).count();
}

struct Link {
  int fd = -1;
  sockaddr_in to{};
  ITevRTPSession* session = nullptr;
  ITevRepairSender* repair = nullptr;

  // Every datagram sent is told to the repair sender first.
  void Send(const unsigned char* data, int len) {
    repair->OnSentPacket(data, len, NowUs());
    sendto(fd, data, static_cast<size_t>(len), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
  }
  // RTCP that came back, then the resends it asked for.
  void Serve(int wait_ms) {
    std::vector<unsigned char> buf(65536);
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, wait_ms) > 0) {
      const ssize_t n = recv(fd, buf.data(), buf.size(), 0);
      if (n > 0) repair->OnReceivedRtcp(buf.data(), static_cast<int>(n), NowUs(), NtpNow());
      wait_ms = 0;
    }
    for (;;) {
      int len = static_cast<int>(buf.size());
      if (repair->PollRetransmission(NowUs(), buf.data(), &len) != 1) break;
      sendto(fd, buf.data(), static_cast<size_t>(len), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    }
  }
};

// One frame: its units as single NAL unit packets, then the parity the
// current plan gives a block of that many packets.
void SendFrame(Link& link, int frame) {
  CTevRtpPacket media[kUnits];
  std::vector<unsigned char> nal(kUnitBytes, static_cast<unsigned char>(frame));
  nal[0] = frame % 25 == 0 ? 0x65 : 0x41;  // an IDR slice a second, else a non-IDR one
  for (int u = 0; u < kUnits; ++u) {
    nal[1] = static_cast<unsigned char>(u);
    link.session->CreateSinglePacket(3600u * static_cast<unsigned>(frame), kUnitBytes, nal.data(), &media[u]);
    link.Send(media[u].get_buffer(), media[u].get_packet_size());
  }
  tev_fec_plan_t plan{};
  plan.size = sizeof(plan);
  if (link.repair->GetFecPlan(&plan) != 0 || plan.m <= 0 || plan.k <= 0) return;
  const int m = (plan.m * kUnits + plan.k - 1) / plan.k;  // the plan's share of parity
  std::vector<CRTPRSPacket> fec(static_cast<size_t>(m));
  if (link.session->CreateRsFecPackets(media, kUnits, fec.data(), m) != 0) return;
  for (CRTPRSPacket& f : fec) link.Send(f.get_buffer(), f.get_packet_size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: repair_sender PORT\n");
    return 2;
  }
  Link link;
  link.fd = socket(AF_INET, SOCK_DGRAM, 0);
  link.to.sin_family = AF_INET;
  link.to.sin_port = htons(static_cast<uint16_t>(std::atoi(argv[1])));
  link.to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  tev_repair_sender_config_t c{};
  c.size = sizeof(c);
  c.media_ssrc = kSsrc;
  c.rtx_ssrc = kRtxSsrc;
  c.nack = 1;
  c.adaptive_fec = 1;
  c.latency_ms = 200;
  c.delay_ms = 5;
  c.frame_interval_us = kFrameUs;
  c.packets_per_frame_milli = kUnits * 1000;
  CreateTevRTPSession(&link.session, nullptr, kSsrc, 2);
  if (link.fd < 0 || link.session == nullptr || CreateTevRepairSender(&c, &link.repair) != 0) {
    std::fprintf(stderr, "repair_sender: no socket, session or repair sender\n");
    return 1;
  }
  for (int frame = 0; frame < kFrames; ++frame) {
    while (NowUs() < frame * kFrameUs) link.Serve(1);
    SendFrame(link, frame);
    if (frame % 25 == 0) {
      unsigned char sr[TEV_REPAIR_RTCP_CAPACITY];
      int len = sizeof(sr);
      if (link.repair->BuildSenderReport(NowUs(), NtpNow(), 3600u * static_cast<unsigned>(frame), sr, &len) == 1) {
        sendto(link.fd, sr, static_cast<size_t>(len), 0, reinterpret_cast<const sockaddr*>(&link.to), sizeof(link.to));
      }
    }
  }
  const int64_t linger = NowUs() + 500000;  // the last NACKs
  while (NowUs() < linger) link.Serve(5);
  tev_repair_sender_counters_t k{};
  k.size = sizeof(k);
  link.repair->GetCounters(&k);
  std::printf("sent %lld media and %lld FEC packets, resent %lld, %lld reports, %lld FEC plans, round trip %d us\n",
              static_cast<long long>(k.media_packets), static_cast<long long>(k.fec_packets),
              static_cast<long long>(k.resent), static_cast<long long>(k.reports_received),
              static_cast<long long>(k.fec_choices), static_cast<int>(k.round_trip_us));
  DestroyTevRepairSender(link.repair);
  DestroyTevRTPSession(link.session);
  close(link.fd);
  return 0;
}
