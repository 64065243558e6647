// CTevRTCPStack: the stateless implementation behind ITevRTCPStack. The
// operations live in one file per packet family; the field helpers below are
// the only code that touches RTCP wire bytes, always through a bounded view.
#ifndef TEVRTP_RTCP_STACK_H
#define TEVRTP_RTCP_STACK_H

#include <cstddef>
#include <cstdint>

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
// The largest packet whose size the 16-bit word count can express.
constexpr std::size_t kMaxPacketBytes = 65535u * 4u;

constexpr std::size_t AlignToWord(std::size_t n) { return (n + 3u) & ~static_cast<std::size_t>(3u); }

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

 private:
  using ByteReader = tevrtp::ByteReader;
  using ByteWriter = tevrtp::ByteWriter;

  // Header fields (rtcp_header_fields.cpp). Writes beyond the view, or into
  // an empty one, change nothing; reads from an empty view give 0.
  static void SetVersion(const ByteWriter& w, unsigned value);
  static void SetCount(const ByteWriter& w, unsigned value);
  static void SetType(const ByteWriter& w, std::uint8_t value);
  // Stores the byte count as 32-bit words, rounded up, including the header.
  static void SetLength(const ByteWriter& w, std::size_t byteCount);
  static std::uint8_t ReadVersion(const ByteReader& r);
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
  static std::size_t PutSDESChunk(const ByteWriter& w, std::size_t offset, const rtcp_sdes_chunk_t& chunk);
  // Reads the chunk at offset into *chunk (when non-null) and its end into
  // *next; false when the chunk runs past the view.
  static bool ReadSDESChunk(const ByteReader& r, std::size_t offset, rtcp_sdes_chunk_t* chunk,
                            std::size_t* next);

  // Build steps shared by every packet type (rtcp_build_common.cpp).
  static bool HasRoom(int* len, std::size_t required);
  static int BuildFeedback(std::uint8_t type, uint32_t senderSsrc, uint32_t mediaSsrc, uint8_t fmt,
                           const unsigned char* fci, int fciLen, unsigned char* buf, int* len);
  static int BuildReports(std::uint8_t type, uint32_t ssrc, const rtcp_sender_info_t* senderInfo,
                          const rtcp_report_block_t* blocks, int count, unsigned char* buf, int* len);

  // A valid packet of the given type, judged through the interface.
  bool IsPacketOfType(const unsigned char* buf, int len, std::uint8_t type);
  // The count field of a valid packet of the given type, else 0.
  std::uint8_t CountFieldOf(const unsigned char* buf, int len, std::uint8_t type);
};

#endif  // TEVRTP_RTCP_STACK_H
