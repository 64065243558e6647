// A session made with options and its statistics, from an MSVC host: the
// structs as this ABI lays them out, negotiated payload types both ways,
// the SSRC filter, a loss rebuilt, and the counters read back in full and
// through a shorter struct.
#include "host_check.h"
#include <tevrtp/rtp_fec_packet.h>
#include <tevrtp/tev_rtp_session_options.h>

namespace {

unsigned char nal[3000];
host::RecordingSink sink;

// The layout every side of the boundary must agree on.
static_assert(sizeof(TevRTPSessionOptions) == 48, "options layout");
static_assert(sizeof(TevRTPSessionStatistics) == 104, "statistics layout");

void OptionsAndStatistics() {
  nal[0] = 0x65;
  for (int i = 1; i < 3000; ++i) nal[i] = static_cast<unsigned char>(i * 7 + 3);

  TevRTPSessionOptions o;
  memset(&o, 0xEE, sizeof(o));
  InitTevRTPSessionOptions(&o);
  HOST_CHECK(o.size == sizeof(o) && o.mediaPayloadType == 98 && o.frameLifetimeMs == 5000 && o.filterSource == 0);
  HOST_CHECK(o.decodingOrder == 0 && o.acceptedFecSource == 0 && o.repairHorizonMs == 0);
  o.mediaPayloadType = 96;
  o.xorFecPayloadType = 120;
  o.sourceId = 0xABCD;
  ITevRTPSession* tx = nullptr;
  HOST_CHECK(CreateTevRTPSessionWithOptions(&tx, nullptr, &o) == 0);
  o.filterSource = 1;
  o.acceptedSource = 0xABCD;
  o.acceptedFecSource = 0xABCD;
  o.sourceId = 0x1111;
  ITevRTPSession* rx = nullptr;
  HOST_CHECK(CreateTevRTPSessionWithOptions(&rx, &sink, &o) == 0);
  o.size = 8;
  ITevRTPSession* refused = tx;
  HOST_CHECK(CreateTevRTPSessionWithOptions(&refused, nullptr, &o) == -1 && refused == nullptr);
  HOST_CHECK(tx != nullptr && rx != nullptr);
  if (tx == nullptr || rx == nullptr) return;

  CTevRtpPacket media[3];
  CRTPFECPacket fec(1248 + 24);
  HOST_CHECK(tx->CreateFuaPackets(90000, 3000, nal, 3, media) == 0);
  HOST_CHECK(tx->CreateXorFecPackets(media, 3, 0x7, &fec) == 0);
  HOST_CHECK(media[0].get_payload_type() == 96 && fec.get_payload_type() == 120);
  HOST_CHECK(rx->InputReceivedData(media[0].get_buffer(), media[0].get_packet_size(), 10) == 0);
  // A foreign SSRC is refused before the store.
  media[2].set_sync_source(0x9999);
  HOST_CHECK(rx->InputReceivedData(media[2].get_buffer(), media[2].get_packet_size(), 11) == 1);
  media[2].set_sync_source(0xABCD);
  HOST_CHECK(rx->InputReceivedData(media[2].get_buffer(), media[2].get_packet_size(), 12) == 0);
  HOST_CHECK(rx->InputReceivedData(fec.get_buffer(), fec.get_packet_size(), 13) == 0);
  HOST_CHECK(sink.calls == 1 && sink.whole && sink.size == 4 + 3000);
  HOST_CHECK(memcmp(sink.bytes + 4, nal, 3000) == 0);

  TevRTPSessionStatistics t;
  memset(&t, 0, sizeof(t));
  t.size = sizeof(t);
  HOST_CHECK(GetTevRTPSessionStatistics(rx, &t) == 0);
  HOST_CHECK(t.receivedDatagrams == 4 && t.filteredSource == 1 && t.storedMediaPackets == 2);
  HOST_CHECK(t.storedFecPackets == 1 && t.recoveredMediaPackets == 1 && t.deliveredUnits == 1);
  HOST_CHECK(t.deliveredBytes == 4 + 3000 && t.unitBoundCuts == 0);
  unsigned int words[3] = {12, 0x5A5A5A5Au, 0x5A5A5A5Au};
  HOST_CHECK(GetTevRTPSessionStatistics(tx, reinterpret_cast<TevRTPSessionStatistics*>(words)) == 0);
  HOST_CHECK(words[0] == 12 && words[1] == 3 && words[2] == 1);

  DestroyTevRTPSession(tx);
  DestroyTevRTPSession(rx);
}

}  // namespace

int main() {
  host::Run("session options and statistics: payload types, SSRC filter, a loss repaired, the counters",
            OptionsAndStatistics);
  return host::Finish();
}
