// The receiving host's SRTP step per datagram (tools/hostkit/srtp_session.h):
// an authentic packet, and the ones it drops before the session (tampered,
// under another key, replayed, a runt). A flood of refused datagrams must
// cost no more per packet than the stream it pretends to be.
//   build-perf/bench/tevrtp_srtp_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "srtp_key.h"
#include "srtp_session.h"

namespace {

using hostkit::Bytes;
using hostkit::SrtpVerdict;

constexpr size_t kPayload = 1200;
constexpr uint16_t kPackets = 4096;
constexpr uint32_t kSsrc = 0x7E5E1001;

enum class Kind { kAuthentic, kTampered, kWrongKey, kReplayed, kRunt };

hostkit::SrtpKey Key(uint8_t first) {
  Bytes k(30);
  for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(first + i);
  return hostkit::SrtpKey(hostkit::SrtpSuite::kAesCm128HmacSha1_80, std::move(k));
}

Bytes Plain(uint16_t seq) {
  Bytes p(12 + kPayload, 0x5A);
  const uint8_t header[12] = {0x80, 98, static_cast<uint8_t>(seq >> 8), static_cast<uint8_t>(seq), 0, 0, 0, 0,
                              0x7E, 0x5E, 0x10, 0x01};
  std::memcpy(p.data(), header, sizeof(header));
  return p;
}

// kPackets protected packets with sequence numbers 0, 1, 2 ...
std::vector<Bytes> ProtectedStream() {
  hostkit::SrtpSession tx;
  std::string error;
  tx.Open(Key(0), error);
  std::vector<Bytes> out;
  for (uint16_t s = 0; s < kPackets; ++s) {
    out.push_back(Plain(s));
    tx.ProtectRtp(out.back());
  }
  return out;
}

std::unique_ptr<hostkit::SrtpSession> Receiver(uint8_t key_first) {
  auto rx = std::make_unique<hostkit::SrtpSession>();
  std::string error;
  rx->Open(Key(key_first), error);
  return rx;
}

SrtpVerdict Expected(Kind kind) {
  switch (kind) {
    case Kind::kAuthentic: return SrtpVerdict::kUnprotected;
    case Kind::kTampered: return SrtpVerdict::kTampered;
    case Kind::kWrongKey: return SrtpVerdict::kWrongKey;
    case Kind::kReplayed: return SrtpVerdict::kReplayed;
    case Kind::kRunt: return SrtpVerdict::kMalformed;
  }
  return SrtpVerdict::kMalformed;
}

// A receiver in the state each kind meets: the stream already heard for
// tampering and replays, another key for the wrong-key flood.
std::unique_ptr<hostkit::SrtpSession> Prepared(Kind kind, std::vector<Bytes>& stream) {
  auto rx = Receiver(kind == Kind::kWrongKey ? 0x80 : 0);
  // Replays: every packet heard once. Tampering: only the first, so that
  // the stream is known and the forged ones are new to the replay window.
  const size_t heard = kind == Kind::kReplayed ? stream.size() : kind == Kind::kTampered ? 1 : 0;
  for (size_t i = 0; i < heard; ++i) {
    Bytes copy = stream[i];
    size_t len = copy.size();
    rx->UnprotectRtp(copy.data(), len);
  }
  if (kind == Kind::kTampered) {
    stream.erase(stream.begin());
    for (Bytes& p : stream) p[40] ^= 0x01;
  }
  if (kind == Kind::kRunt) {
    for (Bytes& p : stream) p.resize(5);
  }
  return rx;
}

void BM_SrtpReceive(benchmark::State& state, Kind kind) {
  std::vector<Bytes> stream = ProtectedStream();
  std::unique_ptr<hostkit::SrtpSession> rx = Prepared(kind, stream);
  uint8_t buf[12 + kPayload + 64];
  size_t i = 0;
  for (auto _ : state) {
    if (i == stream.size()) {
      i = 0;
      // Authentic packets are authentic once: a fresh receiver per pass.
      if (kind == Kind::kAuthentic) {
        state.PauseTiming();
        rx = Receiver(0);
        state.ResumeTiming();
      }
    }
    size_t len = stream[i].size();
    std::memcpy(buf, stream[i].data(), len);
    const SrtpVerdict v = rx->UnprotectRtp(buf, len);
    benchmark::DoNotOptimize(buf);
    if (v != Expected(kind)) {
      state.SkipWithError("unexpected verdict");
      break;
    }
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(12 + kPayload));
}

BENCHMARK_CAPTURE(BM_SrtpReceive, authentic, Kind::kAuthentic);
BENCHMARK_CAPTURE(BM_SrtpReceive, tampered, Kind::kTampered);
BENCHMARK_CAPTURE(BM_SrtpReceive, wrong_key, Kind::kWrongKey);
BENCHMARK_CAPTURE(BM_SrtpReceive, replayed, Kind::kReplayed);
BENCHMARK_CAPTURE(BM_SrtpReceive, runt, Kind::kRunt);

}  // namespace

BENCHMARK_MAIN();
