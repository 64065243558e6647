// A host that declares the session interfaces itself, in their published
// slot order, and drives a full send through the shared library's factory:
// the vtable layout and the C-linkage names are what it relies on.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rs_fec.h"
#include "tev_rtp_packet.h"
#include "tevrtp_abi.h"

namespace host {

// Cuts one 3000-byte unit into three FU-A packets, protects them with one XOR packet and a
// two-packet RS block, and compares the results with values worked out by hand or by the codec.
// The three media packets are the input of both FEC calls and then of the codec, so they have to
// stay unchanged until the last comparison. The XOR and RS packets are checked as one running
// series of sequence numbers, which ties the checks to the order of the calls. The sink is handed
// to the factory but must not be called while packets are only being built.
class ITevRTPSessionSink {
 public:
  TEVRTP_INTERFACE_DESTRUCTOR_SLOT(ITevRTPSessionSink)
  virtual int OnRTPPacket(CTevRtpPacket* packet) = 0;
  TEVRTP_INTERFACE_DESTRUCTOR_TAIL(ITevRTPSessionSink)
};

// A call goes through the slot that the declaration order gives, not through the name. Swapping
// two methods here would still compile and then run the wrong function.
class ITevRTPSession {
 public:
  TEVRTP_INTERFACE_DESTRUCTOR_SLOT(ITevRTPSession)
  virtual int CreateStapaPacket(unsigned int timestamp, int nal_count, int* nal_len, unsigned char** nal_buf,
                                CTevRtpPacket* pRtpPacket) = 0;
  virtual int CreateFuaPackets(unsigned int timestamp, int nal_len, unsigned char* nal_buf, int packet_count,
                               CTevRtpPacket* pRtpPacket) = 0;
  virtual int CreateSinglePacket(unsigned int timestamp, int nal_len, unsigned char* nal_buf,
                                 CTevRtpPacket* pRtpPacket) = 0;
  virtual int CreateXorFecPackets(CTevRtpPacket* pPacket, int packetNum, unsigned int mask,
                                  CTevRtpPacket* pFecPacket) = 0;
  virtual int CreateRsFecPackets(CTevRtpPacket* pPacket, int packetNum, CTevRtpPacket* pFecPacket, int fecNum) = 0;
  virtual int InputReceivedData(unsigned char* data, int dataLen, unsigned int receivedTime) = 0;
  virtual int ForceHandoverFrame(unsigned int timestamp) = 0;
  TEVRTP_INTERFACE_DESTRUCTOR_TAIL(ITevRTPSession)
};

// C linkage keeps namespace and parameter types out of the symbol, so these names bind to the
// library although the interface types belong to host. The linker does not compare signatures;
// they must be kept equal by hand.
extern "C" void CreateTevRTPSession(ITevRTPSession** out, ITevRTPSessionSink* sink, unsigned int sourceId, int version);
extern "C" void DestroyTevRTPSession(ITevRTPSession* session);

class CountingSink : public ITevRTPSessionSink {
 public:
  int OnRTPPacket(CTevRtpPacket*) override { return ++calls; }
  int calls = 0;
};

std::uint16_t BE16(const unsigned char* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
std::uint32_t BE24(const unsigned char* p) { return (static_cast<std::uint32_t>(p[0]) << 16) | (p[1] << 8) | p[2]; }
std::uint32_t BE32(const unsigned char* p) { return (static_cast<std::uint32_t>(BE16(p)) << 16) | BE16(p + 2); }

TEST(HostDeclaredInterfaces, RefusedVersionGivesNoSession) {
  CountingSink sink;
  ITevRTPSession* session = nullptr;
  CreateTevRTPSession(&session, &sink, 1, 3);
  EXPECT_EQ(session, nullptr);
  DestroyTevRTPSession(nullptr);
}

TEST(HostDeclaredInterfaces, DriveAFullSend) {
  CountingSink sink;
  ITevRTPSession* session = nullptr;
  CreateTevRTPSession(&session, &sink, 0x5EED0001u, 2);
  ASSERT_NE(session, nullptr);

  std::vector<unsigned char> nal(3000);
  // The body repeats only every 256 bytes, so a fragment cut one byte off would not compare equal.
  nal[0] = 0x65;
  for (std::size_t i = 1; i < nal.size(); ++i) nal[i] = static_cast<unsigned char>(i * 7);
  CTevRtpPacket media[3];
  ASSERT_EQ(session->CreateFuaPackets(180000, 3000, nal.data(), 3, media), 0);
  // The cut is 3000 / 3 = 1000 bytes, and each payload adds two FU bytes. The first cut loses the
  // NAL header byte: 2 + 999, then 2 + 1000 twice.
  const int payloadSizes[3] = {1001, 1002, 1002};
  const unsigned short base = media[0].get_sequence_number();
  std::size_t cursor = 1;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    CTevRtpPacket& p = media[i];
    EXPECT_EQ(p.get_payload_size(), payloadSizes[i]);
    EXPECT_EQ(p.get_sequence_number(), static_cast<unsigned short>(base + i));
    EXPECT_EQ(p.get_timestamp(), 180000u);
    EXPECT_EQ(p.get_sync_source(), 0x5EED0001u);
    EXPECT_EQ(p.get_payload_type(), 98u);
    EXPECT_EQ(p.get_marker_flag(), i == 2);
    const unsigned char* payload = p.get_payload_ptr();
    // 0x65 splits into NRI bits 0x60 and type 5. The indicator is 0x60 | 28 = 0x7C; the FU header
    // is type 5 plus 0x80 on the first packet and 0x40 on the last.
    EXPECT_EQ(payload[0], 0x7C);
    EXPECT_EQ(payload[1], i == 0 ? 0x85 : i == 1 ? 0x05 : 0x45);
    const std::size_t len = static_cast<std::size_t>(payloadSizes[i] - 2);
    EXPECT_EQ(std::vector<unsigned char>(payload + 2, payload + 2 + len),
              std::vector<unsigned char>(nal.begin() + static_cast<long>(cursor),
                                         nal.begin() + static_cast<long>(cursor + len)));
    cursor += len;
  }

  // One XOR FEC packet over all three (RFC 2733 header at offset 12).
  CTevRtpPacket xorFec;
  ASSERT_EQ(session->CreateXorFecPackets(media, 3, 0x7, &xorFec), 0);
  const unsigned char* x = xorFec.get_buffer();
  EXPECT_EQ(xorFec.get_payload_type(), 110u);
  EXPECT_EQ(xorFec.get_sync_source(), 0x5EED0001u);
  // 12 bytes of RTP header, 12 of FEC header, then as many bytes as the longest media payload.
  EXPECT_EQ(xorFec.get_packet_size(), 24 + 1002);
  EXPECT_EQ(BE16(x + 12), base);                // SN base
  EXPECT_EQ(BE16(x + 14), 1001 ^ 1002 ^ 1002);  // length recovery
  EXPECT_EQ(x[16], 98 ^ 98 ^ 98);               // E 0, PT recovery
  // The three low bits of the mask argument arrive as the three top bits of the 24-bit field.
  EXPECT_EQ(BE24(x + 17), 0xE00000u);           // mask
  EXPECT_EQ(BE32(x + 20), 180000u ^ 180000u ^ 180000u);
  EXPECT_EQ(x[1] & 0x80, 0x80);  // M recovery: 0 ^ 0 ^ 1
  const unsigned short fecSeq = xorFec.get_sequence_number();

  // An RS block (k = 3, m = 2) over the same packets.
  CTevRtpPacket rs[2];
  ASSERT_EQ(session->CreateRsFecPackets(media, 3, rs, 2), 0);
  for (int j = 0; j < 2; ++j) {
    SCOPED_TRACE(j);
    const unsigned char* h = rs[j].get_payload_ptr();
    EXPECT_EQ(rs[j].get_payload_type(), 111u);
    EXPECT_EQ(rs[j].get_sequence_number(), static_cast<unsigned short>(fecSeq + 1 + j));
    EXPECT_EQ(rs[j].get_timestamp(), 180000u);
    // RS protects whole packets, RTP header included: 12 + 1002 = 1014 parity bytes behind 12 + 8
    // header bytes.
    EXPECT_EQ(rs[j].get_packet_size(), 20 + 1014);
    EXPECT_EQ(BE16(h), base);  // rs_sequence_number_base
    EXPECT_EQ(h[4], j);        // rs_index
    EXPECT_EQ(h[5], 2);        // rs_count
    EXPECT_EQ(h[6], 3);        // rs_mask = k
  }
  // Parity and size parity as the exported codec computes them over the
  // same packets.
  rs_param_* model = CRsFec::CreateRsModel(3, 5);
  ASSERT_NE(model, nullptr);
  unsigned char* src[3];
  int sizes[3];
  // Rows 0 to 2 hold the packet sizes, low byte first (1013 = 0x03F5 gives F5 03 00 00); rows 3
  // and 4 receive their parity.
  unsigned char lengths[5][4] = {};
  unsigned char* lengthPtr[5];
  for (int i = 0; i < 3; ++i) {
    src[i] = media[i].get_buffer();
    sizes[i] = media[i].get_packet_size();
    for (int b = 0; b < 4; ++b) lengths[i][b] = static_cast<unsigned char>(static_cast<unsigned>(sizes[i]) >> (8 * b));
  }
  for (int i = 0; i < 5; ++i) lengthPtr[i] = lengths[i];
  std::vector<unsigned char> parity[2] = {std::vector<unsigned char>(1014), std::vector<unsigned char>(1014)};
  unsigned char* parityPtr[2] = {parity[0].data(), parity[1].data()};
  ASSERT_EQ(CRsFec::Encode(model, src, sizes, parityPtr), 0);
  ASSERT_EQ(CRsFec::Encode(model, lengthPtr, 4, lengthPtr + 3), 0);
  CRsFec::DeleteRsModel(model);
  for (int j = 0; j < 2; ++j) {
    const unsigned char* h = rs[j].get_payload_ptr();
    EXPECT_EQ(std::vector<unsigned char>(h + 8, h + 8 + 1014), parity[j]) << j;
    // The field is big-endian on the wire while the codec rows are little-endian. Two bytes are
    // enough because the upper size bytes are zero, and so is their parity.
    EXPECT_EQ(BE16(h + 2), lengths[3 + j][0] | (lengths[3 + j][1] << 8)) << j;  // rs_recover_length
  }

  EXPECT_EQ(sink.calls, 0);
  DestroyTevRTPSession(session);
}

}  // namespace host
