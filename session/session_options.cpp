// The factory of a session made with options, and the statistics of any
// session, as the host reads them through plain structs.
#include <cstddef>
#include <cstring>
#include <new>

#include "boundary_guard.h"
#include "svc_session.h"
#include "tev_rtp_session_options.h"
#include "trace_line.h"

namespace {

// The structs cross the boundary: every field a 32-bit integer, no padding,
// so every compiler and ABI lays them out alike.
static_assert(sizeof(TevRTPSessionOptions) == 12 * 4, "options are twelve 32-bit fields");
static_assert(offsetof(TevRTPSessionOptions, codec) == 10 * 4, "the codec follows the first version's fields");
static_assert(offsetof(TevRTPSessionOptions, frameLifetimeMs) == 8 * 4, "options field order");
static_assert(offsetof(TevRTPSessionOptions, repairHorizonMs) == 11 * 4, "options field order");
static_assert(sizeof(TevRTPSessionStatistics) == 26 * 4, "statistics are 26 32-bit fields");
static_assert(offsetof(TevRTPSessionStatistics, unitBoundCuts) == 24 * 4, "statistics field order");

// The defaults are the documented session's behaviour.
static_assert(tevrtp::SessionConfig{}.mediaPayloadType == CMMRTPSessionBase::kDefaultMediaPayloadType, "media type");
static_assert(tevrtp::SessionConfig{}.xorFecPayloadType == CMMRTPSessionBase::kXorFecPayloadType, "XOR type");
static_assert(tevrtp::SessionConfig{}.rsFecPayloadType == CMMRTPSessionBase::kRsFecPayloadType, "RS type");
static_assert(tevrtp::SessionConfig{}.frameLifetimeMs == CMMRTPSessionBase::kFrameTimeoutMs, "frame age");

// The first version of the options ends with decodingOrder; a host's
// struct may be no shorter, and no longer than this library knows.
constexpr std::size_t kFirstOptionsSize = offsetof(TevRTPSessionOptions, decodingOrder) + 4;
static_assert(kFirstOptionsSize == 10 * 4, "the first version is ten fields");
constexpr std::uint32_t kMaxPayloadType = 127;
constexpr std::uint32_t kMaxFrameLifetimeMs = 600000;
// Room for size and one counter at least: a smaller struct reads nothing.
constexpr std::uint32_t kLeastStatisticsSize = 8;

bool PayloadTypesValid(const TevRTPSessionOptions& o) {
  const std::uint32_t m = o.mediaPayloadType, x = o.xorFecPayloadType, r = o.rsFecPayloadType;
  return m <= kMaxPayloadType && x <= kMaxPayloadType && r <= kMaxPayloadType && m != x && m != r && x != r;
}

bool OptionsValid(const TevRTPSessionOptions* o) {
  if (!PayloadTypesValid(*o)) {
    TEV_ERROR << "CreateTevRTPSessionWithOptions invalid payload types, media = " << o->mediaPayloadType
              << ", xor = " << o->xorFecPayloadType << ", rs = " << o->rsFecPayloadType;
    return false;
  }
  if (o->filterSource > 1 || o->decodingOrder > 1 || o->frameLifetimeMs < 1 ||
      o->frameLifetimeMs > kMaxFrameLifetimeMs) {
    TEV_ERROR << "CreateTevRTPSessionWithOptions invalid option, filterSource = " << o->filterSource
              << ", frameLifetimeMs = " << o->frameLifetimeMs << ", decodingOrder = " << o->decodingOrder;
    return false;
  }
  if (o->codec > TEVRTP_CODEC_H265) {
    TEV_ERROR << "CreateTevRTPSessionWithOptions invalid codec, codec = " << o->codec;
    return false;
  }
  if (o->repairHorizonMs > o->frameLifetimeMs) {
    TEV_ERROR << "CreateTevRTPSessionWithOptions invalid option, repairHorizonMs = " << o->repairHorizonMs
              << ", frameLifetimeMs = " << o->frameLifetimeMs;
    return false;
  }
  return true;
}

// The host's struct as far as its size reaches, the defaults beyond: an
// older host's struct never has its neighbouring bytes read as fields.
TevRTPSessionOptions OptionsOf(const TevRTPSessionOptions* host) {
  TevRTPSessionOptions o;
  InitTevRTPSessionOptions(&o);
  const std::size_t n = host->size < sizeof(o) ? host->size : sizeof(o);
  std::memcpy(&o, host, n);
  o.size = sizeof(o);
  return o;
}

tevrtp::SessionConfig ConfigOf(const TevRTPSessionOptions& o) {
  tevrtp::SessionConfig c;
  c.mediaPayloadType = o.mediaPayloadType;
  c.xorFecPayloadType = o.xorFecPayloadType;
  c.rsFecPayloadType = o.rsFecPayloadType;
  c.versionTwoOnly = true;
  c.filterSource = o.filterSource == 1;
  c.acceptedSource = o.acceptedSource;
  c.acceptedFecSource = o.acceptedFecSource;
  c.frameLifetimeMs = o.frameLifetimeMs;
  c.decodingOrder = o.decodingOrder == 1;
  c.codec = o.codec == TEVRTP_CODEC_H265 ? tevrtp::Codec::kH265 : tevrtp::Codec::kH264;
  c.repairHorizonMs = o.repairHorizonMs;
  return c;
}

TevRTPSessionStatistics StatisticsOf(const CMMRTPSessionBase& s) {
  const tevrtp::SessionCounters& c = s.counters();
  const tevrtp::StoreDrops& d = s.receiveStore().Drops();
  TevRTPSessionStatistics t{};
  t.size = sizeof(TevRTPSessionStatistics);
  t.createdMediaPackets = s.CreatedMediaPacketNumber;
  t.createdFecPackets = s.CreatedFECPacketNumber;
  t.receivedDatagrams = s.ReceivedPacketNumber;
  t.receivedBytes = s.ReceivedPacketBytes;
  t.receivedMediaPackets = s.ReceivedMediaPacketNumber;
  t.receivedFecPackets = s.ReceivedFECPacketNumber;
  t.storedMediaPackets = s.ReceivedValidMediaPacketNumber;
  t.duplicateMediaPackets = c.duplicateMedia;
  t.storedFecPackets = s.ReceivedValidFECPacketNumber;
  t.duplicateFecPackets = c.duplicateFec;
  t.malformedDatagrams = c.malformed;
  t.unknownPayloadType = c.unknownPayloadType;
  t.filteredVersion = c.filteredVersion;
  t.filteredSource = c.filteredSource;
  t.recoveredMediaPackets = s.RecoveredMediaPacketNumber;
  t.deliveredUnits = c.deliveredUnits;
  t.deliveredPartialUnits = c.deliveredPartialUnits;
  t.deliveredBytes = s.DeliveredDataBytes;
  t.expiredFrames = c.expiredFrames;
  t.heldBytesCapFrames = d.heldBytesCapFrames;
  t.keptFecCapPackets = d.keptFecCapPackets;
  t.fecOutOfReachPackets = c.fecOutOfReach;
  t.recoveredBytesCapPackets = d.recoveredBytesCapPackets;
  t.unitBoundCuts = c.unitBoundCuts;
  t.framesCompleted = c.framesCompleted;
  return t;
}

}  // namespace

void InitTevRTPSessionOptions(TevRTPSessionOptions* options) {
  if (options == nullptr) return;
  const tevrtp::SessionConfig defaults;
  *options = TevRTPSessionOptions{};
  options->size = sizeof(TevRTPSessionOptions);
  options->mediaPayloadType = defaults.mediaPayloadType;
  options->xorFecPayloadType = defaults.xorFecPayloadType;
  options->rsFecPayloadType = defaults.rsFecPayloadType;
  options->frameLifetimeMs = defaults.frameLifetimeMs;
}

int CreateTevRTPSessionWithOptions(ITevRTPSession** out, ITevRTPSessionSink* sink,
                                   const TevRTPSessionOptions* options) {
  if (out == nullptr || options == nullptr) {
    TEV_ERROR << "CreateTevRTPSessionWithOptions invalid parameter, session = " << out << ", options = " << options;
    return -1;
  }
  *out = nullptr;
  if (options->size < kFirstOptionsSize || options->size > sizeof(TevRTPSessionOptions)) {
    TEV_ERROR << "CreateTevRTPSessionWithOptions options size isn't support, size = " << options->size;
    return -1;
  }
  const TevRTPSessionOptions o = OptionsOf(options);
  if (!OptionsValid(&o)) return -1;
  return tevrtp::GuardedCall("CreateTevRTPSessionWithOptions", -1, [&] {
    auto* session = new (std::nothrow) CMMRTPSession4SVC(sink, o.sourceId);
    if (session == nullptr) return -1;
    session->configure(ConfigOf(o));
    *out = session;
    return 0;
  });
}

int TevRTPIsFrameComplete(ITevRTPSession* session, unsigned int timestamp) {
  if (session == nullptr) {
    TEV_ERROR << "TevRTPIsFrameComplete invalid parameter, session = " << session;
    return -1;
  }
  return tevrtp::GuardedCall("TevRTPIsFrameComplete", -1,
                             [&] { return static_cast<CMMRTPSessionBase*>(session)->frameComplete(timestamp); });
}

int GetTevRTPSessionStatistics(ITevRTPSession* session, TevRTPSessionStatistics* stats) {
  if (session == nullptr || stats == nullptr || stats->size < kLeastStatisticsSize) {
    TEV_ERROR << "GetTevRTPSessionStatistics invalid parameter, session = " << session << ", stats = " << stats;
    return -1;
  }
  // Every session handed out by the library's factories is this class.
  const TevRTPSessionStatistics all = StatisticsOf(*static_cast<CMMRTPSessionBase*>(session));
  const std::size_t n = stats->size < sizeof(all) ? stats->size : sizeof(all);
  // The host's size stays; the counters follow it as far as it reaches.
  std::memcpy(reinterpret_cast<unsigned char*>(stats) + 4, reinterpret_cast<const unsigned char*>(&all) + 4, n - 4);
  return 0;
}
