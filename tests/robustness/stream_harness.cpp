#include "stream_harness.h"

#include <algorithm>

#include "captured_lines.h"

namespace tevrtp_robust {

Bytes WireOf(const CTevRtpPacket& p) {
  return Bytes(p.get_buffer(), p.get_buffer() + p.get_packet_size());
}

Bytes WithStartCode(const Bytes& nal) {
  Bytes out(nal.size() + 4, 0);
  out[3] = 1;
  std::copy(nal.begin(), nal.end(), out.begin() + 4);
  return out;
}

int RecordingSink::OnRTPPacket(CTevRtpPacket* packet) {
  Delivery d;
  d.seq = packet->get_sequence_number();
  d.ts = packet->get_timestamp();
  d.type = packet->get_packet_type();
  const unsigned char* buf = packet->get_buffer();
  int header = packet->get_header_size();
  int size = packet->get_packet_size();
  // Keeps the payload range from running backwards: a header of 16 in a packet of 12 gives 12
  // header bytes and an empty payload.
  if (header > size) header = size;
  d.header.assign(buf, buf + header);
  d.payload.assign(buf + header, buf + size);
  deliveries.push_back(std::move(d));
  return 0;
}

SessionHandle::SessionHandle(ITevRTPSessionSink* sink, unsigned int ssrc) {
  CreateTevRTPSession(&session_, sink, ssrc, 2);
}

SessionHandle::~SessionHandle() { DestroyTevRTPSession(session_); }

// sink_ is declared before session_, so it is constructed first and outlives the session that was
// given its address.
Receiver::Receiver() : session_(&sink_, 0x0BADF00D) {}

Receiver::~Receiver() = default;

int Receiver::Input(const Bytes& datagram, uint32_t arrival_ms) {
  // The session keeps no reference to the bytes; a fresh copy makes sure.
  Bytes copy(datagram);
  return session_->InputReceivedData(copy.data(), static_cast<int>(copy.size()), arrival_ms);
}

std::vector<const Delivery*> Receiver::WithSeq(uint16_t seq) const {
  // The pointers refer into the sink's vector; a later delivery can reallocate it and leave them
  // dangling.
  std::vector<const Delivery*> out;
  for (const Delivery& d : sink_.deliveries) {
    if (d.seq == seq) out.push_back(&d);
  }
  return out;
}

int RandomInt(Rng& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

Bytes RandomNal(Rng& rng, int len) {
  Bytes nal(static_cast<size_t>(len));
  for (uint8_t& b : nal) b = static_cast<uint8_t>(RandomInt(rng, 0, 255));
  // Overwrites the first byte, so len must be at least 1. Bits 5 and 6 take 0 to 3, the low five
  // the type: 2 and 5 give 0x45.
  nal[0] = static_cast<uint8_t>((RandomInt(rng, 0, 3) << 5) | RandomInt(rng, 1, 23));
  return nal;
}

void AdvanceMediaSequence(ITevRTPSession* sender, uint16_t next) {
  CTevRtpPacket scratch(64);
  unsigned char nal = 0x41;
  for (int guard = 0; guard < 65536; ++guard) {
    // Until a packet has been stamped there is no number to compare. The cast handles the wrap:
    // for next = 0 the loop stops once scratch carries 65535.
    if (scratch.get_packet_size() > 0 &&
        static_cast<uint16_t>(scratch.get_sequence_number() + 1) == next) {
      return;
    }
    sender->CreateSinglePacket(0, 1, &nal, &scratch);
  }
}

void MakeSinglePackets(ITevRTPSession* sender, Rng& rng, uint32_t ts, int min_len, int max_len,
                       PacketArray<CTevRtpPacket>& out, std::vector<Bytes>* nals) {
  for (size_t i = 0; i < out.size(); ++i) {
    Bytes nal = RandomNal(rng, RandomInt(rng, min_len, max_len));
    sender->CreateSinglePacket(ts, static_cast<int>(nal.size()), nal.data(), &out[i]);
    if (nals != nullptr) nals->push_back(std::move(nal));
  }
}

void DropTraceLines() { tevrtp_test::ClearTraceLines(); }

}  // namespace tevrtp_robust
