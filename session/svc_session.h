// CMMRTPSession4SVC: the session the factories create. It writes and reads
// the H.264 RTP payload structures of RFC 6184 (single NAL unit, STAP-A,
// FU-A), or for an H.265 session those of RFC 7798 (single NAL unit, AP,
// FU), and delivers NAL units in byte-stream form, each behind START_CODE.
#ifndef TEVRTP_SESSION_SVC_SESSION_H
#define TEVRTP_SESSION_SVC_SESSION_H

#include "session_base.h"
#include "payload_format.h"
#include "output_packet.h"

class CMMRTPSession4SVC : public CMMRTPSessionBase {
 public:
  static constexpr unsigned char START_CODE[4] = {0x00, 0x00, 0x00, 0x01};

  CMMRTPSession4SVC(ITevRTPSessionSink* sink, unsigned int sourceId);
  ~CMMRTPSession4SVC() override;

  // ---- Overrides of the base's virtual operations --------------------------
  // count 1: single NAL unit; count 0: unit index of a STAP-A packet; count
  // n > 1: fragment index of n (FU-A); a negative count is refused.
  int setPacketPayload(int index, int count, int len, unsigned char* data, CTevRtpPacket* packet) override;
  void dealPacket(CTevRtpPacket* packet) override;
  void forceHandoverPacket(CTevRtpPacket* packet) override;
  int findUnitStartSeq(unsigned short seq, unsigned short* start) override;
  int findUnitEndSeq(unsigned short seq, unsigned short* end) override;
  int isUnitStart(unsigned short seq) override;
  int isUnitEnd(unsigned short seq) override;
  int checkPacketPayload(int index, int count, int len, const unsigned char* data, CTevRtpPacket* packet,
                         int headerSize, std::int64_t* payloadSize) override;

  // ---- Send side: payload writers ------------------------------------------
  int setSinglePayload(int len, unsigned char* data, CTevRtpPacket* packet);
  int setFUPayload(int index, int count, int len, unsigned char* data, CTevRtpPacket* packet);
  int setAUPayload(int index, int len, unsigned char* data, CTevRtpPacket* packet);
  // The checks of the three writers, which they make before writing.
  int checkSinglePayload(int len, const unsigned char* data, CTevRtpPacket* packet, int headerSize,
                         std::int64_t* payloadSize);
  int checkFUPayload(int index, int len, const unsigned char* data, CTevRtpPacket* packet, int headerSize,
                     std::int64_t* payloadSize);
  int checkAUPayload(int index, int len, const unsigned char* data, CTevRtpPacket* packet, int headerSize,
                     std::int64_t* payloadSize);

  // ---- Receive side --------------------------------------------------------
  bool readablePayload(CTevRtpPacket* packet, const char* who, tevrtp::PayloadKind* kind);
  void deliveSinglePacket(CTevRtpPacket* packet);
  void splitAUPacket(CTevRtpPacket* packet);
  void splitAUPacketEx(CTevRtpPacket* packet);
  void combineFUPacket(CTevRtpPacket* packet);
  void forceHandoverFUPacket(CTevRtpPacket* packet);
  int getFUPacketsInfoBySeq(unsigned short seq, int* complete, unsigned short* start, unsigned short* end);
  int getFUPacketsPayloadSize(unsigned short start, unsigned short end);
  void deliveFUPacket(unsigned short start, unsigned short end, int complete);

  // ---- Field ---------------------------------------------------------------
  // NAL header of the unit being fragmented, or the STAP-A header being
  // built; written by the first payload of every packetization call.
  unsigned char NalHeader;
  // H.265: the second byte of that header.
  unsigned char NalHeader2 = 0;

 private:
  // The unit record of the stored fragment numbered seq, in the frame of
  // its timestamp *ts (the one carried into dealPacket for it, unitOf), or
  // null.
  unit_info_t* fragmentUnit(unsigned short seq, unsigned int* ts);
  // deliveFUPacket, handing the joined unit over with unit (frame ts) when
  // the first fragment is of that frame, so that the sink's side looks it
  // up no second time.
  void joinFragments(unsigned short start, unsigned short end, int complete, unit_info_t* unit, unsigned int ts);

  tevrtp::OutputPacket output_;
};

#endif  // TEVRTP_SESSION_SVC_SESSION_H
