// CTevRtpPacket: one RTP packet in wire form (RFC 3550 fixed header, CSRC
// list, optional header extension with RFC 5285 one-byte or RFC 8285
// two-byte elements, payload)
// in a single heap buffer that the object owns.
//
// Hosts allocate these as arrays of objects and the session indexes such
// arrays with sizeof(CTevRtpPacket), so the object layout is fixed: the
// virtual table pointer, then the five fields below, and the subclasses add
// no data members.
//
// Bounds: no member reads or writes outside the object's buffer, whatever
// the bytes or the arguments say. Calls that would need more room than the
// buffer has are refused: bool members return false, void members leave the
// packet unchanged (each one says so below). The static accessors over a raw
// pointer cannot know the buffer size; their range is the caller's duty.
#ifndef TEVRTP_TEV_RTP_PACKET_H
#define TEVRTP_TEV_RTP_PACKET_H

#include "byte_order.h"
#include "tevrtp_abi.h"
#include "tevrtp_export.h"

// The layout below is the library's whatever packing the host compiles
// with (tevrtp_export.h).
#pragma pack(push, 8)

enum _packet_type_t {
  packet_type_complete = 0,  // handed to the sink as a whole unit
  packet_type_partial = 1,   // every new or reset packet; an incomplete unit
};

class TEVRTP_API CTevRtpPacket {
 public:
  // A zeroed buffer of exactly size bytes with version 2 written (when the
  // buffer has room for it); a negative size is taken as 0. Header fields
  // that a buffer below 12 bytes cannot hold read as 0 and take no writes.
  CTevRtpPacket(int size = 1248);
  // A buffer of max(len, 1248) bytes, then from_buffer(data, len). A
  // negative len or a null data copies nothing (packet size 0).
  CTevRtpPacket(unsigned char* data, int len);
  // A zeroed buffer of max(other's packet size, 1248) bytes, then
  // from_buffer(other's packet bytes); other's packet type.
  CTevRtpPacket(CTevRtpPacket& other);
  TEVRTP_CLASS_DESTRUCTOR_SLOT(CTevRtpPacket)
  // Takes over other's whole buffer content, its sizes and its packet type.
  // The block is replaced only when other's is larger; a larger block kept
  // from before is then used only up to other's buffer size, which this
  // packet reports from now on.
  CTevRtpPacket& operator=(const CTevRtpPacket& other);

  // Copies len bytes in (data may lie inside this packet's own buffer); the
  // buffer is replaced by one of exactly len bytes when len exceeds it, the
  // bytes being taken before the old block is released. Packet size = len,
  // payload size = len - get_header_size() (negative for a truncated
  // header). A negative len, a null data, or data that starts inside this
  // packet's buffer but runs past its end leaves the packet unchanged.
  void from_buffer(unsigned char* data, int len);
  // Zeroes the buffer, sizes 0, packet type partial, version 2.
  void reset();

  unsigned char* get_buffer() const;
  operator char*() const;
  operator const char*() const;
  int get_buffer_size();
  int get_packet_size() const;
  int get_payload_size() const;
  // Payload size = n, packet size = get_header_size() + n; nothing is
  // copied. Refused (packet unchanged) when n is negative or the header and
  // n bytes would not fit the buffer.
  void set_payload_size(int n);
  // buffer + get_header_size(); may point past the buffer when the header
  // bytes are garbage, so check the sizes before using it.
  unsigned char* get_payload_ptr() const;
  enum _packet_type_t get_packet_type() const;
  void set_packet_type(enum _packet_type_t type);

  // Fixed header fields (RFC 3550 section 5.1). On a buffer shorter than a
  // field the getter returns 0 and the setter does nothing.
  unsigned int get_version() const;
  void set_version(unsigned int v);
  bool get_pad_flag() const;
  void set_pad_flag(bool on);
  bool get_extension_flag() const;
  void set_extension_flag(bool on);
  int get_contrib_src_count() const;
  // Only the low 4 bits of n are stored; no bytes move.
  void set_contrib_src_count(int n);
  bool get_marker_flag() const;
  void set_marker_flag(bool on);
  unsigned int get_payload_type() const;
  // Only the low 7 bits of pt are stored; the marker bit is kept.
  void set_payload_type(unsigned int pt);
  unsigned short get_sequence_number() const;
  void set_sequence_number(unsigned short seq);
  unsigned int get_timestamp() const;
  void set_timestamp(unsigned int ts);
  unsigned int get_sync_source() const;
  void set_sync_source(unsigned int ssrc);

  // The virtual operations, in their fixed slot order after the destructor.

  // The word at 12 + 4 * i; i is not checked against CC. 0 for a negative i
  // or a word outside the buffer.
  virtual unsigned int get_contrib_source(int i) const;
  // Writes CSRC i; for i >= CC grows the list to i + 1 entries and moves the
  // extension and payload behind it. Does nothing when i is outside 0..14,
  // or when the grown header and the payload would not fit the buffer.
  virtual void set_contrib_source(int i, unsigned int csrc);
  // 12 + 4 * CC, plus 4 + 4 * L when X is set (L read at 12 + 4 * CC + 2,
  // the extension part taken modulo 65536). May exceed the buffer size for
  // garbage bytes; an extension length outside the buffer reads as 0.
  virtual int get_header_size() const;
  // Copies the extension data when X is set and the identifier equals id:
  // at most *len bytes, *len = the count copied. False when X is clear,
  // out or len is null, *len is negative, or the extension lies outside the
  // buffer.
  virtual bool get_extension(unsigned short id, unsigned char* out, int* len) const;
  // Adds an extension (id, len data bytes padded to words) in front of the
  // payload of a packet that has none. Does nothing when data is null, len
  // is not within 1..65528, X is already set, or the packet would not fit
  // its buffer.
  virtual void set_extension(unsigned short id, unsigned char* data, int len);
  // RFC 3550 appendix A.1 checks of version, payload type, length and
  // padding; false at the first failure, with its warning trace line.
  virtual bool validate();

  // One-byte-header extension elements (RFC 5285 section 4.2, identifier
  // 0xBEDE). An element is handled whole, its header byte included (2 to 17
  // bytes). An added element's own header byte must agree with what the
  // caller says of it: its L + 2 is the len given and its ID (never 0, the
  // padding byte) is the id given; ids of the several form may be null,
  // and only the header byte's length is checked then.
  //
  // Raw form: scans the extension of the packet at p. The caller guarantees
  // that the whole header named by p's bytes is readable.
  static bool TEVRTP_CALL get_onebyte_extension_element(unsigned char* p, unsigned char id, unsigned char*& element,
                                            int& size);
  // Object form: the same scan, limited to this packet's buffer.
  bool get_onebyte_extension_element(unsigned char id, unsigned char*& element, int& size) const;
  // Appends one element (len 2..17). False, packet unchanged, for a bad
  // element (null, len out of range, a header byte that disagrees with len
  // or id), an extension that is not 0xBEDE, a rebuilt list over 1248
  // bytes, or a packet that would not fit its buffer.
  bool add_onebyte_extension_element(unsigned char id, unsigned char* element, int len);
  // Appends count elements in order; every element is checked first. False,
  // packet unchanged, under the same conditions as the single form or for a
  // negative count or null arrays (null arrays are allowed for count 0).
  bool add_onebyte_extension_elements(unsigned char* const ids, unsigned char** const elements, int* const lens,
                                      int count);

  // Two-byte-header extension elements (RFC 8285 section 4.3, identifier
  // 0x1000 to 0x100F, the low 4 bits the application's). An element is
  // handled whole, its two header bytes included (2 to 257 bytes): an ID
  // byte (1 to 255; 0 is the padding byte) and a length byte counting the
  // data bytes behind it (0 to 255). An added element's header must agree
  // with what the caller says of it, as for the one-byte form. The
  // one-byte calls never touch an extension of this form, nor these calls
  // one of the one-byte form.
  //
  // Raw form: scans the extension of the packet at p. The caller guarantees
  // that the whole header named by p's bytes is readable.
  static bool TEVRTP_CALL get_twobyte_extension_element(unsigned char* p, unsigned char id, unsigned char*& element,
                                            int& size);
  // Object form: the same scan, limited to this packet's buffer.
  bool get_twobyte_extension_element(unsigned char id, unsigned char*& element, int& size) const;
  // Appends one element (len 2..257). False, packet unchanged, for a bad
  // element (null, len out of range, a header that disagrees with len or
  // id), an extension that is not of the two-byte form, a rebuilt list over
  // 1248 bytes, or a packet that would not fit its buffer. A new extension
  // is written as 0x1000; an existing one keeps its application bits.
  bool add_twobyte_extension_element(unsigned char id, unsigned char* element, int len);
  // Appends count elements in order; every element is checked first. False,
  // packet unchanged, under the same conditions as the single form or for a
  // negative count or null arrays (null arrays are allowed for count 0).
  bool add_twobyte_extension_elements(unsigned char* const ids, unsigned char** const elements, int* const lens,
                                      int count);

  // Either form: finds the element with this ID in a one-byte or two-byte
  // extension (as its identifier says) and gives its data bytes, behind
  // the element's header: data points at them, len is their count (1 to 16
  // one-byte, 0 to 255 two-byte). False for any other extension, a missing
  // ID or a malformed list; the scan stays inside this packet's buffer.
  bool get_extension_element_data(unsigned char id, unsigned char*& data, int& len) const;

  // Static accessors over a raw packet p (byte 0 of an RTP packet). Only
  // the null checks are made: the caller guarantees that p holds the bytes
  // each one touches (12 bytes for the fixed fields, the whole header for
  // get_header_size, get_payload_ptr and get_extension).
  static int TEVRTP_CALL get_header_size(unsigned char* p);
  static unsigned char* TEVRTP_CALL get_payload_ptr(unsigned char* p);
  // p + 16 + 4 * CC when X is set, else null; id is not compared.
  static unsigned char* TEVRTP_CALL get_extension(unsigned short id, unsigned char* p);
  static unsigned short TEVRTP_CALL get_sequence_number(unsigned char* p);
  static void TEVRTP_CALL set_sequence_number(unsigned char* p, unsigned short seq);
  static unsigned int TEVRTP_CALL get_timestamp(unsigned char* p);
  static void TEVRTP_CALL set_timestamp(unsigned char* p, unsigned int ts);
  static unsigned char TEVRTP_CALL get_payload_type(unsigned char* p);
  static unsigned int TEVRTP_CALL get_ssrc(unsigned char* p);

  // Windows only: the DLL's heap for every packet object, whoever creates it.
  TEVRTP_CLASS_HEAP
  TEVRTP_CLASS_DESTRUCTOR_TAIL(CTevRtpPacket)

 protected:
  // The fields, in their fixed order.
  unsigned char* m_buffer;
  int m_payload_size;
  int m_packet_size;
  int m_buffer_size;
  enum _packet_type_t m_packet_type;
};

static_assert(sizeof(_packet_type_t) == 4, "the packet type field is 32 bits wide");
static_assert(sizeof(CTevRtpPacket) == 2 * sizeof(void*) + 4 * sizeof(int),
              "CTevRtpPacket holds exactly its virtual table pointer and its five fields");

#pragma pack(pop)

#endif  // TEVRTP_TEV_RTP_PACKET_H
