// CTevRTCPStack: the stateless implementation behind ITevRTCPStack. The
// operations live in one file per packet family; the field helpers below are
// the only code that touches RTCP wire bytes, always through a bounded view.
// Where the documented and the RFC 3550 wire forms differ, the stack asks
// its form (rtcp_wire_form.h); CTevRTCPStackRfc3550 only picks the other one.
#ifndef TEVRTP_RTCP_STACK_H
#define TEVRTP_RTCP_STACK_H

#include <cstddef>
#include <cstdint>

#include "rtcp_wire_form.h"
#include "tev_rtcp_stack.h"
#include "wire_bytes.h"

namespace tevrtp {
namespace rtcp {

constexpr std::uint8_t kTypeSR = 200;
constexpr std::uint8_t kTypeRR = 201;
constexpr std::uint8_t kTypeSDES = 202;
constexpr std::uint8_t kTypeBYE = 203;
constexpr std::uint8_t kTypeAPP = 204;
constexpr std::uint8_t kTypeRTPFB = 205;
constexpr std::uint8_t kTypePSFB = 206;

constexpr std::size_t kHeaderBytes = 4;
constexpr std::size_t kSenderInfoBytes = 20;
constexpr std::size_t kReportBlockBytes = 24;
// A five-bit count field cannot describe more.
constexpr int kMaxCount = 31;
// The room reserved for one SDES chunk: 6 + 255 text bytes, rounded up to a word.
constexpr int kSDESChunkReserve = 264;

constexpr std::size_t AlignToWord(std::size_t n) { return (n + 3u) & ~static_cast<std::size_t>(3u); }

// The reservation holds the largest chunk of either form, null item included.
static_assert(AlignToWord(6u + 255u + 1u) <= static_cast<std::size_t>(kSDESChunkReserve), "SDES reservation");

}  // namespace rtcp
}  // namespace tevrtp

class CTevRTCPStack : public ITevRTCPStack {
 public:
  CTevRTCPStack() = default;
  ~CTevRTCPStack() override = default;

  int BuildSRPacket(uint32_t ssrc, const rtcp_sender_info_t* senderInfo, const rtcp_report_block_t* blocks,
                    int count, unsigned char* buf, int* len) override;
  int BuildRRPacket(uint32_t ssrc, const rtcp_report_block_t* blocks, int count, unsigned char* buf,
                    int* len) override;
  int BuildSDESPacket(const rtcp_sdes_chunk_t* chunks, int count, unsigned char* buf, int* len) override;
  int BuildBYEPacket(const uint32_t* ssrcs, int count, unsigned char* buf, int* len) override;
  int BuildAPPPacket(uint32_t ssrc, uint8_t subtype, const unsigned char* name, const unsigned char* data,
                     int dataLen, unsigned char* buf, int* len) override;
  int BuildRTPFBPacket(uint32_t senderSsrc, uint32_t mediaSsrc, uint8_t fmt, const unsigned char* fci,
                       int fciLen, unsigned char* buf, int* len) override;
  int BuildPSFBPacket(uint32_t senderSsrc, uint32_t mediaSsrc, uint8_t fmt, const unsigned char* fci,
                      int fciLen, unsigned char* buf, int* len) override;
  int BuildCompoundPacket(const unsigned char* const* packets, const int* lengths, int count,
                          unsigned char* buf, int* len) override;

  int SplitCompoundPacket(ITevRTCPPacketSink* sink, const unsigned char* buf, int len) override;
  bool IsValidPacket(const unsigned char* buf, int len) override;
  uint8_t GetPacketType(const unsigned char* buf, int len) override;
  uint32_t GetSenderSSRC(const unsigned char* buf, int len) override;
  int GetReportCount(const unsigned char* buf, int len) override;
  int GetReportBlocks(const unsigned char* buf, int len, rtcp_report_block_t* blocks, int* count) override;
  int GetSenderInfo(const unsigned char* buf, int len, rtcp_sender_info_t* info) override;
  int GetReportExtension(const unsigned char* buf, int len, const unsigned char** ext, int* extLen) override;
  int GetSDESCount(const unsigned char* buf, int len) override;
  int GetSDESChunks(const unsigned char* buf, int len, rtcp_sdes_chunk_t* chunks, int* count) override;
  int GetBYECount(const unsigned char* buf, int len) override;
  int GetBYESSRCs(const unsigned char* buf, int len, uint32_t* ssrcs, int* count) override;
  uint8_t GetAPPSubtype(const unsigned char* buf, int len) override;
  int GetAPPName(const unsigned char* buf, int len, unsigned char* name) override;
  int GetAPPData(const unsigned char* buf, int len, const unsigned char** data, int* dataLen) override;
  uint8_t GetRTPFBFormat(const unsigned char* buf, int len) override;
  uint8_t GetPSFBFormat(const unsigned char* buf, int len) override;
  int GetFBSSRCs(const unsigned char* buf, int len, uint32_t* senderSsrc, uint32_t* mediaSsrc) override;
  int GetFBControlInfo(const unsigned char* buf, int len, const unsigned char** fci, int* fciLen) override;

 protected:
  // The wire form this stack builds and reads.
  virtual const tevrtp::rtcp::WireForm& Form() const;

 private:
  using ByteReader = tevrtp::ByteReader;
  using ByteWriter = tevrtp::ByteWriter;

  // Header fields (rtcp_header_fields.cpp). Writes beyond the view, or into
  // an empty one, change nothing; reads from an empty view give 0.
  static void SetVersion(const ByteWriter& w, unsigned value);
  static void SetCount(const ByteWriter& w, unsigned value);
  static void SetType(const ByteWriter& w, std::uint8_t value);
  // Stores the byte count in the length field the way the form counts it.
  void SetLength(const ByteWriter& w, std::size_t byteCount) const;
  static std::uint8_t ReadVersion(const ByteReader& r);
  static std::uint8_t ReadPadding(const ByteReader& r);
  static std::uint8_t ReadCount(const ByteReader& r);
  static std::uint8_t ReadType(const ByteReader& r);
  static std::uint16_t ReadLength(const ByteReader& r);
  static void WriteHeader(const ByteWriter& w, unsigned count, std::uint8_t type);

  // Words and records (rtcp_records_wire.cpp); false when out of the view.
  static bool PutWord32(const ByteWriter& w, std::size_t offset, std::uint32_t value);
  static bool ReadWord32(const ByteReader& r, std::size_t offset, std::uint32_t* value);
  static bool PutSenderInfo(const ByteWriter& w, std::size_t offset, const rtcp_sender_info_t& info);
  static bool ReadSenderInfo(const ByteReader& r, std::size_t offset, rtcp_sender_info_t* info);
  static bool PutReportBlock(const ByteWriter& w, std::size_t offset, const rtcp_report_block_t& block);
  static bool ReadReportBlock(const ByteReader& r, std::size_t offset, rtcp_report_block_t* block);
  // The chunk's size including its null octet and padding; 0 when it does not fit.
  std::size_t PutSDESChunk(const ByteWriter& w, std::size_t offset, const rtcp_sdes_chunk_t& chunk) const;
  // Reads the chunk at offset into *chunk (when non-null) and its end into
  // *next; false when the chunk runs past the view.
  bool ReadSDESChunk(const ByteReader& r, std::size_t offset, rtcp_sdes_chunk_t* chunk, std::size_t* next) const;

  // Build steps shared by every packet type (rtcp_build_common.cpp).
  static bool HasRoom(int* len, std::size_t required);
  // A payload of whole words that keeps the packet within what the length field can count.
  bool IsWordPayload(std::size_t fixedBytes, int payloadLen) const;
  int BuildFeedback(std::uint8_t type, uint32_t senderSsrc, uint32_t mediaSsrc, uint8_t fmt,
                    const unsigned char* fci, int fciLen, unsigned char* buf, int* len) const;
  int BuildReports(std::uint8_t type, uint32_t ssrc, const rtcp_sender_info_t* senderInfo,
                   const rtcp_report_block_t* blocks, int count, unsigned char* buf, int* len) const;

  // The bytes of the packet at r that its fields are read from, as the form
  // bounds them; false when the form finds the packet unusable.
  bool ReadableBody(const ByteReader& r, ByteReader* body) const;
  // The same for a packet already found valid; an empty view otherwise.
  ByteReader Body(const unsigned char* buf, int len) const;
  // A valid packet of the given type, judged through the interface.
  bool IsPacketOfType(const unsigned char* buf, int len, std::uint8_t type);
  // The count field of a valid packet of the given type, else 0.
  std::uint8_t CountFieldOf(const unsigned char* buf, int len, std::uint8_t type);
  // RFC 3550 appendix A.2 over a whole compound packet: 0, or the split's
  // failure code.
  int CheckCompound(const ByteReader& all) const;
};

// The same operations over the RFC 3550 wire form.
class CTevRTCPStackRfc3550 final : public CTevRTCPStack {
 protected:
  const tevrtp::rtcp::WireForm& Form() const override;
};

#endif  // TEVRTP_RTCP_STACK_H
