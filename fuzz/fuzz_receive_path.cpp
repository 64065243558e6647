// Fuzzes the receive path of the session the factories make (H.264, or
// H.265 through the options): storing, XOR and
// RS recovery, reassembly, expiry and forced handover, driven by a script of
// datagrams (see receive_script.h). The sink checks every packet it is handed:
// sizes that agree with each other and with the buffer, a start code in front
// of the payload, and every byte of the buffer readable. After every call
// the session holds no more than its caps allow, however long the flood.
// Inputs of odd length run with a repair horizon of kHorizonMs, so that
// letting go past the horizon meets every stream the engine makes too.
#include <cstddef>
#include <cstdint>

#include "exact_copies.h"
#include "fuzz_input.h"
#include "session_base.h"
#include "receive_caps.h"
#include "receive_script.h"
#include "tev_rtp_packet.h"
#include "tev_rtp_session.h"
#include "tev_rtp_session_options.h"

namespace {

using tevrtp_fuzz::TouchBytes;

constexpr unsigned int kHorizonMs = 300;

class CheckingSink : public ITevRTPSessionSink {
 public:
  int OnRTPPacket(CTevRtpPacket* packet) override {
    FUZZ_REQUIRE(packet != nullptr);
    int buffer = packet->get_buffer_size();
    int size = packet->get_packet_size();
    int header = packet->get_header_size();
    int payload = packet->get_payload_size();
    FUZZ_REQUIRE(size >= 0 && size <= buffer);
    FUZZ_REQUIRE(header >= 12 && payload >= 0 && header + payload == size);
    FUZZ_REQUIRE(packet->get_payload_ptr() == packet->get_buffer() + header);
    TouchBytes(packet->get_buffer(), static_cast<size_t>(buffer));
    // Only an aggregation packet handed over without a single unit in it
    // comes out empty; everything else is a byte stream of NAL units.
    if (payload > 0) {
      const unsigned char* p = packet->get_payload_ptr();
      FUZZ_REQUIRE(payload >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 1);
    }
    _packet_type_t type = packet->get_packet_type();
    FUZZ_REQUIRE(type == packet_type_complete || type == packet_type_partial);
    return 0;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckingSink sink;
  ITevRTPSession* session = nullptr;
  // The last byte's top bit picks an H.265 session: the script's bytes are
  // played alike either way, so every seed serves both payload formats.
  if (size > 0 && (data[size - 1] & 0x80) != 0) {
    TevRTPSessionOptions options;
    InitTevRTPSessionOptions(&options);
    options.sourceId = 0x5EC0DE01;
    options.codec = TEVRTP_CODEC_H265;
    CreateTevRTPSessionWithOptions(&session, &sink, &options);
  } else {
    CreateTevRTPSession(&session, &sink, 0x5EC0DE01, 2);
  }
  FUZZ_REQUIRE(session != nullptr);
  auto* base = dynamic_cast<CMMRTPSessionBase*>(session);
  FUZZ_REQUIRE(base != nullptr);
  if (size % 2 == 1) base->setRepairHorizon(kHorizonMs);
  const tevrtp::ReceiveStore* store = &base->receiveStore();
  const auto within_caps = [store] {
    FUZZ_REQUIRE(store->HeldBytes() <= tevrtp::kHeldBytesCap);
    FUZZ_REQUIRE(store->FecCount() <= tevrtp::kMaxKeptFecPackets);
    FUZZ_REQUIRE(store->RecoveredCount() == 0);
  };
  tevrtp_fuzz::ScriptActions actions;
  // An exactly sized copy: a read past the datagram's end is caught, and
  // so is a pointer kept into it past the call.
  static tevrtp_fuzz::ExactCopies copies;
  actions.datagram = [&](const tevrtp_fuzz::Bytes& d, uint32_t arrival) {
    uint8_t* copy = copies.Lend(d.data(), d.size());
    int r = session->InputReceivedData(copy, static_cast<int>(d.size()), arrival);
    copies.Return(copy, d.size());
    FUZZ_REQUIRE(r == 0 || r == 1 || r == -1);
    within_caps();
  };
  actions.handover = [&](uint32_t ts) {
    int r = session->ForceHandoverFrame(ts);
    FUZZ_REQUIRE(r == 0 || r == 1 || r == -1);
    within_caps();
  };
  tevrtp_fuzz::PlayScript(data, size, actions);
  // The accounting the caps are checked by matches what the stores hold.
  std::size_t held = 0;
  for (unsigned short seq : store->MediaNumbers()) held += tevrtp::ReceiveStore::ChargeOf(*store->Media(seq));
  for (unsigned short seq : store->FecNumbers()) held += tevrtp::ReceiveStore::ChargeOf(*store->Fec(seq));
  FUZZ_REQUIRE(held == store->HeldBytes());
  DestroyTevRTPSession(session);
  return 0;
}
