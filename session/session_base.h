// CMMRTPSessionBase: the session object behind ITevRTPSession. It holds all
// session state and implements every operation; its virtual operations
// (after the interface's) let CMMRTPSession4SVC replace payload writing,
// delivery and the notion of a NAL unit.
//
// The class is internal to the library; its state is public so that the
// library's tests can check it. The order of the virtual operations and of
// the fields below is fixed.
//
// Ownership: the receive store (receive_store.h) owns every packet and
// record of the receive side; packets enter it only on the receive path.
// The send side only reads the host's packets.
#ifndef TEVRTP_SESSION_SESSION_BASE_H
#define TEVRTP_SESSION_SESSION_BASE_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "packet_pool.h"
#include "receive_records.h"
#include "receive_store.h"
#include "receive_walks.h"
#include "session_config.h"
#include "tev_rtp_packet.h"
#include "tev_rtp_session.h"

class CMMRTPSessionBase : public ITevRTPSession {
 public:
  // The payload types and frame age of every session CreateTevRTPSession
  // makes (tevrtp::SessionConfig holds them for a session made with
  // options). A frame is dropped once more than kFrameTimeoutMs of the
  // host's clock have passed since its record was made.
  static constexpr int kDefaultMediaPayloadType = 98;
  static constexpr unsigned int kXorFecPayloadType = 110;
  static constexpr unsigned int kRsFecPayloadType = 111;
  static constexpr int kMaxRsBlocks = 256;
  static constexpr unsigned int kFrameTimeoutMs = 5000;

  CMMRTPSessionBase(ITevRTPSessionSink* sink, unsigned int sourceId);
  ~CMMRTPSessionBase() override;
  CMMRTPSessionBase(const CMMRTPSessionBase&) = delete;
  CMMRTPSessionBase& operator=(const CMMRTPSessionBase&) = delete;

  // ---- ITevRTPSession -----------------------------------------------------
  int CreateStapaPacket(unsigned int timestamp, int nal_count, int* nal_len, unsigned char** nal_buf,
                        CTevRtpPacket* pRtpPacket) override;
  int CreateFuaPackets(unsigned int timestamp, int nal_len, unsigned char* nal_buf, int packet_count,
                       CTevRtpPacket* pRtpPacket) override;
  int CreateSinglePacket(unsigned int timestamp, int nal_len, unsigned char* nal_buf,
                         CTevRtpPacket* pRtpPacket) override;
  int CreateXorFecPackets(CTevRtpPacket* pPacket, int packetNum, unsigned int mask,
                          CTevRtpPacket* pFecPacket) override;
  int CreateRsFecPackets(CTevRtpPacket* pPacket, int packetNum, CTevRtpPacket* pFecPacket, int fecNum) override;
  int InputReceivedData(unsigned char* data, int dataLen, unsigned int receivedTime) override;
  int ForceHandoverFrame(unsigned int timestamp) override;

  // ---- Further virtual operations, in slot order ---------------------------
  // Resets packet and stamps the next media header (version 2, payload type
  // MediaPayloadType, marker 1, SourceID). -1 for a null packet.
  virtual int setPacketHeader(unsigned int timestamp, CTevRtpPacket* packet);
  // Base: a single NAL unit only (index 1, count 1).
  virtual int setPacketPayload(int index, int count, int len, unsigned char* data, CTevRtpPacket* packet);
  // A new packet rebuilt from an XOR FEC packet, owned by the caller, or null.
  virtual CTevRtpPacket* recoverPacket(unsigned short seq, CTevRtpPacket* fecPacket);
  virtual void dealPacket(CTevRtpPacket* packet);
  virtual void forceHandoverPacket(CTevRtpPacket* packet);
  // Base: every packet is a complete unit of its own.
  virtual int findUnitStartSeq(unsigned short seq, unsigned short* start);
  virtual int findUnitEndSeq(unsigned short seq, unsigned short* end);
  virtual int isUnitStart(unsigned short seq);
  virtual int isUnitEnd(unsigned short seq);
  // What setPacketPayload would write, checked without writing: 0 when
  // packet, with a header of headerSize bytes, takes piece index of count
  // behind *payloadSize bytes of payload, which then becomes the payload
  // size; -1 with the line setPacketPayload writes for it.
  virtual int checkPacketPayload(int index, int count, int len, const unsigned char* data, CTevRtpPacket* packet,
                                 int headerSize, std::int64_t* payloadSize);

  // ---- Send side and shared helpers ---------------------------------------
  // True when packet has a buffer that holds the fixed header; otherwise the
  // error line of setPacketHeader.
  static bool headerFits(CTevRtpPacket* packet);
  // The packetizers check every packet they will build before the first
  // header is stamped, so that a refused call takes no sequence number and
  // writes no packet. 0, or the failing result after its lines.
  int checkSingle(int nal_len, unsigned char* nal_buf, CTevRtpPacket* packet);
  int checkStapa(int nal_count, int* nal_len, unsigned char** nal_buf, CTevRtpPacket* packet);
  int checkFua(int nal_len, unsigned char* nal_buf, int packet_count, std::int64_t fragment, CTevRtpPacket* packets);
  // The C runtime's rand, seeded once per process for the session class;
  // never 0.
  int getRandomNumber();
  // Serial comparison: 1 when a is later than b, 0 when equal, -1 when
  // earlier; a distance of exactly half the range counts as later.
  static int compareSeq(unsigned short a, unsigned short b);
  static int compareTimestamp(unsigned int a, unsigned int b);
  // dst[i] = a[i] ^ b[i] for 0 <= i < n; nothing for n <= 0. dst may be a.
  static void xorBuffers(unsigned char* dst, const unsigned char* a, const unsigned char* b, int n);

  // ---- Receive side --------------------------------------------------------
  int inputReceivedMediaPacket(CTevRtpPacket* packet);
  int inputReceivedFECPacket(CTevRtpPacket* fecPacket);
  void dealFECPacketList();
  void dealRecoverPacketList();
  void removeTimeoutFrames();
  void releaseAllPackets();
  CTevRtpPacket* getMediaPacket(unsigned short seq);
  CTevRtpPacket* getFECPacket(unsigned short seq);
  CTevRtpPacket* getRecoveredPacket(unsigned short seq);
  void addMediaPacketToFrame(unsigned int ts, unsigned short seq);
  // addMediaPacketToFrame, giving the record of the unit the packet now
  // belongs to (null while the unit's start is not stored), so that the
  // packet's delivery need not walk to it again.
  unit_info_t* listMediaPacket(unsigned int ts, unsigned short seq);
  void addFECPacketToFrame(unsigned int ts, unsigned short seq);
  void removeFECPacketFromFrame(unsigned int ts, unsigned short seq);
  unit_info_t* getUnitInfo(unsigned int ts, unsigned short seq);
  int isFECPayloadType(unsigned int payloadType);
  void recoverPacketWithFEC(CTevRtpPacket* fecPacket, int* pKeep);
  void recoverPacketWithXORFEC(CTevRtpPacket* fecPacket, int* pKeep);
  void recoverPacketWithRSFEC(CTevRtpPacket* fecPacket, int* pKeep);
  void delivePacket(CTevRtpPacket* packet);
  // The same for a packet whose unit record the caller has just found
  // (null when it has none), so that a delivery looks its unit up once.
  void delivePacket(CTevRtpPacket* packet, unit_info_t* unit);
  // dealPacket for a stored packet whose unit record, of the packet's own
  // timestamp and number (null when it has none), the caller has just
  // found: the record rides along for that one call, and the delivery
  // takes it through unitOf instead of looking it up again.
  void dealPacketOfUnit(CTevRtpPacket* packet, unit_info_t* unit);
  // The unit record of a stored packet: the one dealPacketOfUnit carries
  // for this very packet, taken once, or else getUnitInfo's.
  unit_info_t* unitOf(CTevRtpPacket* packet);
  void displayStatisticInfo();
  // ---- Receive side: frames, units and the store --------------------------
  // Recounts an incomplete unit's packets from its start up to the first gap.
  void updateUnitExtent(unit_info_t* unit);
  // One recovery attempt with every kept FEC packet that may get further.
  void retryKeptFECPackets();
  // Moves the rebuilt packets into the media store; the number merged.
  int mergeRecoveredPackets();
  // A protected number is present when stored or rebuilt and not yet merged.
  CTevRtpPacket* getPresentPacket(unsigned short seq);
  // Store a packet the session now owns; a media packet is listed in its
  // frame by addMediaPacketToFrame, an FEC packet here.
  void storeMediaPacket(unsigned short seq, CTevRtpPacket* packet);
  void storeRecoveredPacket(unsigned short seq, CTevRtpPacket* packet);
  void storeFECPacket(unsigned short seq, CTevRtpPacket* fecPacket);
  // InputReceivedData without its guard against exceptions.
  int receiveDatagram(unsigned char* data, int dataLen, unsigned int receivedTime);
  int handOverFrame(unsigned int timestamp);
  // Gives a received packet back for reuse when it leaves the store.
  struct PoolReturn {
    tevrtp::PacketPool* pool;
    void operator()(CTevRtpPacket* packet) const noexcept { pool->Give(packet); }
  };
  using PooledPacket = std::unique_ptr<CTevRtpPacket, PoolReturn>;
  PooledPacket pooled(CTevRtpPacket* packet) { return PooledPacket(packet, PoolReturn{&store_.pool()}); }
  // A recovery attempt that keeps its FEC packet only because too few of
  // the packets it needs are at hand says which numbers it waits for.
  void noteFECWaiting(unsigned short base, int span, unsigned short fecBase, int fecSpan);
  // The unit walks, answered from the index of stored boundaries.
  int indexedUnitStartSeq(unsigned short seq, unsigned short* start);
  int indexedUnitEndSeq(unsigned short seq, unsigned short* end);
  // Takes what the session is made with; called once, before any other
  // call. The media payload type lands in MediaPayloadType.
  void configure(const tevrtp::SessionConfig& config);
  const tevrtp::SessionConfig& config() const { return config_; }
  const tevrtp::SessionCounters& counters() const { return counters_; }
  // Drops a datagram the filter refuses: 1 when refused, with a line at
  // the 1st, 2nd, 4th, 8th ... refusal of its kind.
  int filterDatagram(const unsigned char* data, int dataLen);
  // ---- Decoding-order release ----------------------------------------------
  // The packet a stored or rebuilt one is dealt with as: itself, or with
  // decodingOrder the frame's units walked in sequence order up to the
  // first gap, each complete one not yet delivered dealt with in turn.
  // unit is the packet's record as listMediaPacket gave it.
  void dealStoredPacket(CTevRtpPacket* packet, unit_info_t* unit);
  void releaseInOrder(unsigned int ts);
  // Frames past their lifetime, oldest first: the complete units still
  // waiting behind a gap reach the sink in sequence order, then the frame
  // goes.
  void releaseExpiringFrames();
  void releaseWaitingUnits(unsigned int ts);
  // The first number of the frame when it is known (see TevRTPIsFrameComplete).
  bool frameStart(unsigned int ts, unsigned short* start);
  // 1 when the frame is held whole from its start to its marker packet.
  int frameComplete(unsigned int ts);
  // True when the packets from start up to next (excluded) are all the
  // frame holds and the last of them carries the marker.
  bool frameWhole(unsigned int ts, unsigned short start, unsigned short next);
  // How many numbers from seq on the walks may step over in frame ts: 1
  // for a held packet of the frame, a whole unit for one whose packets
  // left past the repair horizon (complete and delivered), 0 to stop.
  int stepInFrame(unsigned int ts, unsigned short seq);
  // The unit of frame ts starting at seq whose packets left past the
  // repair horizon, or null.
  unit_info_t* releasedUnit(unsigned int ts, unsigned short seq);
  // Whether the packet of frame ts numbered seq carries the marker, held
  // or let go past the repair horizon.
  bool markerAt(unsigned int ts, unsigned short seq);
  // Everything the receive side holds; tests read it and plant packets
  // through its operations.
  tevrtp::ReceiveStore& receiveStore() { return store_; }
  const tevrtp::ReceiveStore& receiveStore() const { return store_; }
  // How long FEC that covers a frame's packets can still arrive
  // (ReceiveStore::SetRepairHorizon); the frame lifetime unless set.
  void setRepairHorizon(unsigned int ms) { store_.SetRepairHorizon(ms); }

  // ---- Fields, in their fixed order ---------------------------------------
  ITevRTPSessionSink* sink;
  unsigned int SourceID;
  int MediaPayloadType;
  unsigned short MediaSequenceNumber;
  unsigned short FECSequenceNumber;

 private:
  // The media, FEC and rebuilt packets and the frame records, in one
  // object, so that the indexes beside them change only with them.
  tevrtp::ReceiveStore store_;

 public:
  unsigned int FirstReceivedTime;
  unsigned int LastReceivedTime;
  int FirstPacketFlag;
  unsigned int CreatedMediaPacketNumber;
  unsigned int CreatedFECPacketNumber;
  unsigned int ReceivedPacketNumber;
  unsigned int ReceivedPacketBytes;
  unsigned int ReceivedMediaPacketNumber;
  unsigned int ReceivedValidMediaPacketNumber;
  unsigned int ReceivedFECPacketNumber;
  unsigned int ReceivedValidFECPacketNumber;
  unsigned int RecoveredMediaPacketNumber;
  unsigned int DeliveredDataBytes;

 protected:
  // Walks installed by a test in place of the indexes, or null.
  tevrtp::ReceiveWalks* referenceWalks() const { return walks_; }

 private:
  friend struct ReceiveReferenceSwitch;

  // Seeds rand for getRandomNumber on its first call in the process; apart
  // from random32's flag, so each seeds on its own first use.
  static std::once_flag randomSeedFlag;

  // A unit record on its way into one dealPacket call: it lives on
  // dealPacketOfUnit's stack, and unitInHand_ points at it only while that
  // call runs (an inner call puts the outer one back), so it never outlives
  // the call; unitOf clears packet once it has taken the record, so the
  // record serves one delivery and is never read after a sink call.
  struct UnitInHand {
    const CTevRtpPacket* packet;
    unit_info_t* unit;
  };
  UnitInHand* unitInHand_ = nullptr;

  tevrtp::FecWait lastFecWait_{};
  // Output blocks of RS decoding, kept at the largest size a decoding needed.
  std::vector<unsigned char> rsDecodeScratch_;
  tevrtp::ReceiveWalks* walks_ = nullptr;
  tevrtp::SessionConfig config_;
  // The frame of the first media packet the session stored: it has no
  // previous frame to start after, so it starts at its lowest number.
  bool haveFirstMedia_ = false;
  unsigned int firstMediaTs_ = 0;
  // The frame counted last in framesCompleted, so a frame counts once as
  // its packets keep arriving.
  bool haveCompletedTs_ = false;
  unsigned int lastCompletedTs_ = 0;
  // Where the last walk of decoding-order release stopped in its frame, so
  // that a frame arriving in order is walked once in all, not once per
  // packet.
  bool haveReleased_ = false;
  unsigned int releasedTs_ = 0;
  unsigned short releasedStart_ = 0;
  unsigned short releasedNext_ = 0;

 protected:
  tevrtp::SessionCounters counters_;
};

#endif  // TEVRTP_SESSION_SESSION_BASE_H
