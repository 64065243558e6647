#include "receive_test_util.h"

#include <algorithm>

#include "rs_fec.h"
#include "rs_model_cache.h"

namespace rx_test {

Bytes Rtp(std::uint16_t seq, std::uint32_t ts, const Bytes& payload, std::uint8_t pt, bool marker) {
  // The marker shares its byte with pt, so pt must stay below 128: 98 with the marker gives 0xE2.
  Bytes b = {0x80,
             static_cast<std::uint8_t>((marker ? 0x80 : 0x00) | pt),
             static_cast<std::uint8_t>(seq >> 8),
             static_cast<std::uint8_t>(seq),
             static_cast<std::uint8_t>(ts >> 24),
             static_cast<std::uint8_t>(ts >> 16),
             static_cast<std::uint8_t>(ts >> 8),
             static_cast<std::uint8_t>(ts),
             static_cast<std::uint8_t>(kSsrc >> 24),
             static_cast<std::uint8_t>(kSsrc >> 16),
             static_cast<std::uint8_t>(kSsrc >> 8),
             static_cast<std::uint8_t>(kSsrc)};
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

Bytes Payload(std::uint8_t first, int n, int seed) {
  Bytes b;
  // With n at zero or below, first is dropped too and the payload is empty.
  if (n <= 0) return b;
  b.push_back(first);
  for (int i = 1; i < n; ++i) b.push_back(static_cast<std::uint8_t>((seed * 31 + i * 7) % 251));
  return b;
}

Bytes FuA(std::uint8_t nalHeader, bool start, bool end, const Bytes& fragment) {
  // The NAL header byte is split over these two, so fragment must not repeat it: 0x65 with start
  // set gives 0x7C, 0x85.
  Bytes b = {static_cast<std::uint8_t>((nalHeader & 0xE0) | 28),
             static_cast<std::uint8_t>((start ? 0x80 : 0) | (end ? 0x40 : 0) | (nalHeader & 0x1F))};
  b.insert(b.end(), fragment.begin(), fragment.end());
  return b;
}

Bytes XorFec(std::uint16_t fecSeq, std::uint32_t ts, std::uint16_t snBase, std::uint32_t mask,
             const std::vector<Bytes>& protectedPackets) {
  std::size_t longest = 0;
  // Each packet needs its 12 header bytes, because this unsigned subtraction would wrap on less.
  for (const Bytes& p : protectedPackets) longest = std::max(longest, p.size() - 12);
  std::uint8_t b0 = 0, b1 = 0, pt = 0;
  std::uint32_t tsr = 0, len = 0;
  Bytes parity(longest, 0);
  for (const Bytes& p : protectedPackets) {
    // The version bits stay out of the parity, since an even number of packets would cancel them;
    // they are set again in the finished header.
    b0 ^= p[0] & 0x3F;
    b1 ^= p[1] & 0x80;
    pt ^= p[1] & 0x7F;
    tsr ^= (std::uint32_t{p[4]} << 24) | (std::uint32_t{p[5]} << 16) | (std::uint32_t{p[6]} << 8) | p[7];
    // Lengths count everything behind the fixed header. Payloads of 30, 10 and 20 bytes give 30 ^
    // 10 ^ 20 = 0, and a receiver missing the second gets 0 ^ 30 ^ 20 = 10.
    len ^= static_cast<std::uint32_t>(p.size() - 12);
    // A shorter packet leaves the rest of parity untouched, which equals padding it with zeros.
    for (std::size_t i = 12; i < p.size(); ++i) parity[i - 12] ^= p[i];
  }
  Bytes fec = Rtp(fecSeq, ts, {}, kXorPt, false);
  fec[0] = static_cast<std::uint8_t>(0x80 | b0);
  fec[1] = static_cast<std::uint8_t>(b1 | kXorPt);
  // The top bit of the 24-bit mask stands for snBase, so 0xE00000 with base 20 covers 20, 21 and
  // 22. The mask is not checked against protectedPackets; the caller keeps them in step.
  const Bytes header = {static_cast<std::uint8_t>(snBase >> 8), static_cast<std::uint8_t>(snBase),
                        static_cast<std::uint8_t>(len >> 8),    static_cast<std::uint8_t>(len),
                        pt,
                        static_cast<std::uint8_t>(mask >> 16),  static_cast<std::uint8_t>(mask >> 8),
                        static_cast<std::uint8_t>(mask),        static_cast<std::uint8_t>(tsr >> 24),
                        static_cast<std::uint8_t>(tsr >> 16),   static_cast<std::uint8_t>(tsr >> 8),
                        static_cast<std::uint8_t>(tsr)};
  fec.insert(fec.end(), header.begin(), header.end());
  fec.insert(fec.end(), parity.begin(), parity.end());
  return fec;
}

// The offsets assume no CSRCs or extension and at least 20 bytes in the packet.
void SetRsHeader(Bytes& packet, std::uint16_t base, std::uint16_t recoverLength, std::uint8_t index,
                 std::uint8_t count, std::uint8_t k) {
  packet[12] = static_cast<std::uint8_t>(base >> 8);
  packet[13] = static_cast<std::uint8_t>(base);
  packet[14] = static_cast<std::uint8_t>(recoverLength >> 8);
  packet[15] = static_cast<std::uint8_t>(recoverLength);
  packet[16] = index;
  packet[17] = count;
  packet[18] = k;
  packet[19] = 0;
}

std::vector<Bytes> RsFec(std::uint16_t fecSeq, std::uint32_t ts, std::uint16_t base, const std::vector<Bytes>& media,
                         int m) {
  const int k = static_cast<int>(media.size());
  int longest = 0;
  std::vector<unsigned char*> src;
  std::vector<int> sizes;
  // src holds pointers into these copies, so they must not be resized before encoding.
  std::vector<Bytes> copies = media;
  std::vector<std::vector<unsigned char>> lengths(k, std::vector<unsigned char>(4));
  std::vector<unsigned char*> lengthSrc;
  for (int i = 0; i < k; ++i) {
    src.push_back(copies[i].data());
    sizes.push_back(static_cast<int>(copies[i].size()));
    longest = std::max(longest, sizes.back());
    // Each size becomes its own little-endian 4-byte block, coded with the same model as the data,
    // so a lost packet's length can be rebuilt too.
    for (int b = 0; b < 4; ++b) lengths[i][b] = static_cast<unsigned char>(sizes.back() >> (8 * b));
    lengthSrc.push_back(lengths[i].data());
  }
  // Parity covers whole datagrams, RTP header included, unlike XorFec: a longest payload of 30
  // gives 42 bytes.
  std::vector<Bytes> parity(m, Bytes(longest));
  std::vector<Bytes> lengthParity(m, Bytes(4));
  std::vector<unsigned char*> out, lengthOut;
  for (int j = 0; j < m; ++j) {
    out.push_back(parity[j].data());
    lengthOut.push_back(lengthParity[j].data());
  }
  // The model is used only between this call and RsMapRelease, so both encodings must stay inside
  // the pair.
  RsMapRetain();
  rs_param_* model = GetRsModel(k, k + m);
  EXPECT_NE(model, nullptr);
  CRsFec::Encode(model, src.data(), sizes.data(), out.data());
  CRsFec::Encode(model, lengthSrc.data(), 4, lengthOut.data());
  RsMapRelease();
  std::vector<Bytes> fec;
  for (int j = 0; j < m; ++j) {
    // The 8 zero bytes reserve the RS header that SetRsHeader fills. Number and index rise
    // together, so number minus index gives fecSeq for the whole block.
    Bytes p = Rtp(static_cast<std::uint16_t>(fecSeq + j), ts, Bytes(8), kRsPt, false);
    // Only the low two parity bytes travel, which is enough while datagram sizes fit 16 bits.
    SetRsHeader(p, base, static_cast<std::uint16_t>(lengthParity[j][0] | (lengthParity[j][1] << 8)),
                static_cast<std::uint8_t>(j), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(k));
    p.insert(p.end(), parity[j].begin(), parity[j].end());
    fec.push_back(p);
  }
  return fec;
}

Bytes PayloadOf(CTevRtpPacket& p) {
  const unsigned char* payload = p.get_payload_ptr();
  return Bytes(payload, payload + p.get_payload_size());
}

Bytes WithStartCode(const Bytes& nal) {
  Bytes b = {0, 0, 0, 1};
  b.insert(b.end(), nal.begin(), nal.end());
  return b;
}

Bytes Concat(const std::vector<Bytes>& parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

int RecordingSink::OnRTPPacket(CTevRtpPacket* packet) {
  const unsigned char* buffer = packet->get_buffer();
  // Everything is copied, so the records do not depend on the packet's lifetime.
  got.push_back({packet->get_sequence_number(), packet->get_timestamp(), packet->get_packet_type(),
                 PayloadOf(*packet), Bytes(buffer, buffer + packet->get_header_size())});
  return 0;
}

std::vector<std::uint16_t> RecordingSink::Seqs() const {
  std::vector<std::uint16_t> seqs;
  for (const Delivered& d : got) seqs.push_back(d.seq);
  return seqs;
}

std::vector<Bytes> RecordingSink::CompleteUnits() const {
  std::vector<Bytes> units;
  for (const Delivered& d : got) {
    EXPECT_EQ(d.type, packet_type_complete);
    EXPECT_GE(d.payload.size(), 4u);
    if (d.payload.size() >= 4) units.emplace_back(d.payload.begin() + 4, d.payload.end());
  }
  return units;
}

// The datagram comes by value: the session gets a buffer that ends with this call, and the
// caller's bytes stay unchanged for feeding again.
int Feed(ITevRTPSession& session, Bytes datagram, unsigned int time) {
  return session.InputReceivedData(datagram.data(), static_cast<int>(datagram.size()), time);
}

tevrtp_test::CapturedLine Error(const std::string& text) { return {0, "TEV Error: [TevRtp]: " + text}; }
tevrtp_test::CapturedLine Warning(const std::string& text) { return {1, "TEV Warning: [TevRtp]: " + text}; }
tevrtp_test::CapturedLine Info(const std::string& text) { return {2, "TEV Info: [TevRtp]: " + text}; }
// Reading also empties the capture, so a bare call discards earlier lines before the step under
// test.
std::vector<tevrtp_test::CapturedLine> Lines() { return tevrtp_test::TakeTraceLines(); }

}  // namespace rx_test
