// The RTCP toolkit exported to the host: builds RTCP packets into buffers the
// host owns and takes received RTCP packets apart. It keeps no state, writes
// no trace lines (but one when a host's sink throws) and allocates nothing but
// the stack object, so one stack may be used from any number of threads at
// once, each call with its own output.
//
// Two wire forms, one interface. Choose by the peer:
// - CreateTevRTCPStack gives the documented form, for peers that are
//   themselves built on this library. The length field of every packet
//   built counts the packet's 32-bit words *including* the header (a
//   52-byte SR carries 13), and the parsers read it the same way. An SDES
//   chunk carries one item, padded with zero bytes to the next word
//   boundary; when 6 + length is already a multiple of 4 there is no zero
//   byte and the next chunk follows directly. RFC 3550 peers misread both.
// - CreateTevRTCPStackRfc3550 gives the RFC 3550 form, for every other
//   peer (GStreamer, FFmpeg, browsers, SFUs): the length field counts the
//   words minus one; every SDES item list ends with a null item and is
//   padded to a word; on reading, the padding bit is honoured and the
//   header's counts bound the lists, so that profile extensions and BYE
//   reasons are not read as blocks or SSRCs.
// The two forms do not read each other's packets.
//
// Binary layout: the records below have a fixed field order that hosts
// re-declare. Both interfaces start with a virtual destructor (on Windows
// the one deleting destructor slot of the Microsoft ABI, tevrtp_abi.h); a
// host that declares ITevRTCPPacketSink itself must do the same, so that
// OnRTCPPacket lands in the same vtable slot.
#ifndef TEVRTP_TEV_RTCP_STACK_H
#define TEVRTP_TEV_RTCP_STACK_H

#include <stddef.h>
#include <stdint.h>

#include "tevrtp_abi.h"
#include "tevrtp_export.h"

// The layout below is the library's whatever packing the host compiles
// with (tevrtp_export.h).
#pragma pack(push, 8)

// Sender information of a sender report, host byte order.
struct rtcp_sender_info_t {
  uint32_t ntp_msw;        // NTP timestamp, seconds
  uint32_t ntp_lsw;        // NTP timestamp, fraction
  uint32_t rtp_timestamp;  // RTP timestamp of the same instant
  uint32_t packet_count;   // sender's packet count
  uint32_t octet_count;    // sender's octet count
};

// One reception report block, host byte order. The second word holds
// fraction_lost in its low 8 bits and cumulative_lost in its high 24 bits.
struct rtcp_report_block_t {
  uint32_t ssrc;                 // source the report is about
  uint32_t fraction_lost : 8;
  uint32_t cumulative_lost : 24;
  uint32_t highest_seq;          // extended highest sequence number received
  uint32_t jitter;               // interarrival jitter
  uint32_t lsr;                  // last SR timestamp
  uint32_t dlsr;                 // delay since last SR
};

// One source-description chunk carrying one item. Only the first `length`
// bytes of `text` count; there is no terminator.
struct rtcp_sdes_chunk_t {
  uint32_t ssrc;
  uint8_t type;      // item type, written and read unchanged
  uint8_t length;    // text bytes used, 0 ... 255
  uint8_t text[255];
};

// Hosts re-declare these records; their layout is part of the interface.
static_assert(sizeof(rtcp_sender_info_t) == 20, "five 32-bit words");
static_assert(offsetof(rtcp_sender_info_t, octet_count) == 16, "record order");
static_assert(sizeof(rtcp_report_block_t) == 24, "six 32-bit words");
static_assert(offsetof(rtcp_report_block_t, highest_seq) == 8, "loss word is the second");
static_assert(offsetof(rtcp_report_block_t, dlsr) == 20, "record order");
static_assert(offsetof(rtcp_sdes_chunk_t, type) == 4 && offsetof(rtcp_sdes_chunk_t, length) == 5 &&
                  offsetof(rtcp_sdes_chunk_t, text) == 6,
              "record order");
static_assert(sizeof(rtcp_sdes_chunk_t) == 264, "255 text bytes, aligned to 4");

// Implemented by the host; receives the packets of a compound packet.
class ITevRTCPPacketSink {
 public:
  // Never called by the library; present so that OnRTCPPacket keeps its slot.
  TEVRTP_INTERFACE_DESTRUCTOR_SLOT(ITevRTCPPacketSink)
  // One packet of the compound packet, borrowed for the duration of the
  // call; len is its size in bytes. The result is not used.
  virtual int OnRTCPPacket(const unsigned char* packet, int len) = 0;
  TEVRTP_INTERFACE_DESTRUCTOR_TAIL(ITevRTCPPacketSink)
};

// Building: buf receives the packet; *len holds the capacity on entry (it
// must be above 0) and on return the bytes written after a success or the
// bytes required after a lack of room (for SDES the reserved 4 + 264·count).
// Results: 0 success; -1 failure. With *len unchanged when a required
// pointer is null, *len <= 0, a count is negative or above 31, a data or FCI
// length is negative or not a whole number of 32-bit words, a null fci comes
// with a positive fciLen, or the packet would exceed the 65535 words its
// length field can express (65536 in the RFC 3550 form); with *len set to
// the requirement when the capacity is too small. The buffer is not touched
// on failure. The RFC 3550 form also refuses an SDES chunk of type 0 with
// text: type 0 is the null item that ends a list there.
//
// Parsing: buf and len give the bytes available from the packet's first
// byte; len may be larger than the packet (the rest of a compound packet).
// Nothing is read at or beyond len; the RFC 3550 form reads nothing beyond
// the packet's length field less its padding either, and "up to len" below
// means up to that end there. Single-value accessors give 0 and the
// others -1 for an invalid packet, a packet of the wrong type, a null
// out-pointer, a negative capacity in *count or fields that do not fit
// within len; out-parameters are then left as they were. Pointers returned through ext, data and fci point into
// the caller's packet.
class ITevRTCPStack {
 public:
  TEVRTP_INTERFACE_DESTRUCTOR_SLOT(ITevRTCPStack)

  // Type 200. A null senderInfo builds the receiver report BuildRRPacket
  // would build. blocks must be non-null even when count is 0.
  virtual int BuildSRPacket(uint32_t ssrc, const rtcp_sender_info_t* senderInfo,
                            const rtcp_report_block_t* blocks, int count, unsigned char* buf,
                            int* len) = 0;
  // Type 201; blocks must be non-null even when count is 0.
  virtual int BuildRRPacket(uint32_t ssrc, const rtcp_report_block_t* blocks, int count,
                            unsigned char* buf, int* len) = 0;
  // Type 202; needs a capacity of 4 + 264·count whatever the texts.
  virtual int BuildSDESPacket(const rtcp_sdes_chunk_t* chunks, int count, unsigned char* buf,
                              int* len) = 0;
  // Type 203, without a reason text.
  virtual int BuildBYEPacket(const uint32_t* ssrcs, int count, unsigned char* buf, int* len) = 0;
  // Type 204; name is 4 bytes, data is required even when dataLen is 0.
  virtual int BuildAPPPacket(uint32_t ssrc, uint8_t subtype, const unsigned char* name,
                             const unsigned char* data, int dataLen, unsigned char* buf,
                             int* len) = 0;
  // Types 205 and 206; a message without FCI takes a null fci and fciLen 0.
  virtual int BuildRTPFBPacket(uint32_t senderSsrc, uint32_t mediaSsrc, uint8_t fmt,
                               const unsigned char* fci, int fciLen, unsigned char* buf,
                               int* len) = 0;
  virtual int BuildPSFBPacket(uint32_t senderSsrc, uint32_t mediaSsrc, uint8_t fmt,
                              const unsigned char* fci, int fciLen, unsigned char* buf,
                              int* len) = 0;
  // Copies the packets back to back, unchanged. -1 with *len unchanged for a
  // negative count, a null entry or a negative length; *len := the total
  // and -1 when it exceeds the capacity.
  virtual int BuildCompoundPacket(const unsigned char* const* packets, const int* lengths,
                                  int count, unsigned char* buf, int* len) = 0;

  // Hands each packet to sink->OnRTCPPacket in order. Returns 0 when the
  // packets fill len exactly; -1 for a null sink or buf or len <= 0; -2 at a
  // packet whose length field is 0; -3 at a packet whose header or length
  // runs past len. On -2 and -3 the sink has seen every packet before the
  // offending one and not that one. A sink must not throw: an exception from
  // it ends the walk with -1 and an error trace line.
  // The RFC 3550 form checks the whole compound packet first, as RFC 3550
  // appendix A.2 does, and hands over nothing of one that fails: -3 when
  // the lengths do not add up to len, -4 when a packet is not version 2,
  // the first is not an SR or RR, or one before the last has its padding
  // bit set. A lone feedback packet (RFC 5506) is therefore -4 here; read
  // it with the accessors directly.
  virtual int SplitCompoundPacket(ITevRTCPPacketSink* sink, const unsigned char* buf, int len) = 0;
  // Version 2, type 200 ... 206, a whole header within len and a length
  // field times 4 of at most len. The padding bit is not looked at.
  // RFC 3550 form: (length field + 1) times 4 of at most len, and with the
  // padding bit set a last octet from 1 up to the packet's size less its
  // header.
  virtual bool IsValidPacket(const unsigned char* buf, int len) = 0;
  virtual uint8_t GetPacketType(const unsigned char* buf, int len) = 0;
  // The SSRC at offset 4 of types 200, 201, 204, 205, 206; 0 otherwise.
  virtual uint32_t GetSenderSSRC(const unsigned char* buf, int len) = 0;
  virtual int GetReportCount(const unsigned char* buf, int len) = 0;
  // Reads whole report blocks within len, at most *count (the capacity);
  // *count := the number read. The header's report count is not consulted
  // (in the RFC 3550 form it bounds the blocks read too).
  virtual int GetReportBlocks(const unsigned char* buf, int len, rtcp_report_block_t* blocks,
                              int* count) = 0;
  // -1 unless len covers the 28 bytes of an SR's fixed part.
  virtual int GetSenderInfo(const unsigned char* buf, int len, rtcp_sender_info_t* info) = 0;
  // The bytes after the report blocks the header counts, up to len.
  virtual int GetReportExtension(const unsigned char* buf, int len, const unsigned char** ext,
                                 int* extLen) = 0;
  virtual int GetSDESCount(const unsigned char* buf, int len) = 0;
  // Reads at most *count chunks, the first item of each; a chunk ends at
  // the word boundary after its first item. Further items that a peer put
  // where padding belongs (a non-zero byte there) are skipped up to their
  // null octet. -1 with nothing written when a chunk to be read announces
  // more than remains before len. RFC 3550 form: a chunk ends after the
  // null item that ends its list (-1 when none is found), a chunk with no
  // items reads as type 0 with no text, and at most the source count of
  // chunks is read.
  virtual int GetSDESChunks(const unsigned char* buf, int len, rtcp_sdes_chunk_t* chunks,
                            int* count) = 0;
  virtual int GetBYECount(const unsigned char* buf, int len) = 0;
  // Reads whole SSRCs within len, at most *count; the source count is not
  // consulted (in the RFC 3550 form it is, so that a reason is not read).
  virtual int GetBYESSRCs(const unsigned char* buf, int len, uint32_t* ssrcs, int* count) = 0;
  virtual uint8_t GetAPPSubtype(const unsigned char* buf, int len) = 0;
  // Copies the 4 name bytes; -1 unless len covers them.
  virtual int GetAPPName(const unsigned char* buf, int len, unsigned char* name) = 0;
  // The bytes from offset 12 up to len; -1 when len is below 12.
  virtual int GetAPPData(const unsigned char* buf, int len, const unsigned char** data,
                         int* dataLen) = 0;
  virtual uint8_t GetRTPFBFormat(const unsigned char* buf, int len) = 0;
  virtual uint8_t GetPSFBFormat(const unsigned char* buf, int len) = 0;
  // -1 unless len covers both SSRCs (12 bytes).
  virtual int GetFBSSRCs(const unsigned char* buf, int len, uint32_t* senderSsrc,
                         uint32_t* mediaSsrc) = 0;
  // The bytes from offset 12 up to len; -1 when len is below 12.
  virtual int GetFBControlInfo(const unsigned char* buf, int len, const unsigned char** fci,
                               int* fciLen) = 0;
  TEVRTP_INTERFACE_DESTRUCTOR_TAIL(ITevRTCPStack)
};

TEVRTP_C_BEGIN
// Stores a new stack of the documented form in *stack (null when none could
// be made); a null stack pointer is ignored. The host gives the object back
// to DestroyTevRTCPStack.
TEVRTP_API void TEVRTP_CALL CreateTevRTCPStack(ITevRTCPStack** stack);
// The same for a stack of the RFC 3550 form.
TEVRTP_API void TEVRTP_CALL CreateTevRTCPStackRfc3550(ITevRTCPStack** stack);
// Destroys a stack made by either factory; null is ignored.
TEVRTP_API void TEVRTP_CALL DestroyTevRTCPStack(ITevRTCPStack* stack);
TEVRTP_C_END

#pragma pack(pop)

#endif  // TEVRTP_TEV_RTCP_STACK_H
