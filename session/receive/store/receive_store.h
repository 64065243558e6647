// Everything a receiving session holds between calls: the media, FEC and
// rebuilt packets, the frame and unit records, the indexes kept beside them
// and the bytes they count against the caps. Only this class changes them,
// so the indexes follow the stores by construction; the session asks it
// questions and tells it what arrived and what leaves.
//
// Ownership: every packet handed to a Put operation belongs to the store
// from then on and goes back to its pool when it leaves. The frame records
// own their unit records. What the views return stays the store's and is
// valid until the store next changes.
#ifndef TEVRTP_SESSION_RECEIVE_STORE_H
#define TEVRTP_SESSION_RECEIVE_STORE_H

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "fec_retry_index.h"
#include "frame_ages.h"
#include "media_seq_table.h"
#include "packet_pool.h"
#include "receive_records.h"
#include "seq_bitset.h"
#include "seq_marks.h"
#include "session_clock.h"
#include "spare_nodes.h"
#include "tev_rtp_packet.h"
#include "unit_boundary_index.h"

namespace tevrtp {

// What the last recovery attempt of an FEC packet waits for, when it keeps
// the packet only because too few of its packets are at hand (the windows
// of FecRetryIndex::Wait).
// What each cap of the store dropped.
struct StoreDrops {
  std::uint32_t heldBytesCapFrames = 0;
  std::uint32_t keptFecCapPackets = 0;
  std::uint32_t recoveredBytesCapPackets = 0;
};

struct FecWait {
  bool waiting;
  unsigned short base;
  int span;
  unsigned short fecBase;
  int fecSpan;
};

class ReceiveStore {
 public:
  ReceiveStore() = default;
  ~ReceiveStore();
  ReceiveStore(const ReceiveStore&) = delete;
  ReceiveStore& operator=(const ReceiveStore&) = delete;

  // ---- Packets -------------------------------------------------------------
  PacketPool& pool() { return pool_; }
  // Asks for what storing a datagram numbered seq reads first, all at
  // once, before any of it is needed (the pool's spare is asked for apart:
  // it changes when packets past the horizon go back to it).
  void PrefetchFor(unsigned short seq) const;
  CTevRtpPacket* Media(unsigned short seq) const { return media_.Get(seq); }
  // Whether a media packet numbered seq is in the window: stored, or let
  // go past the repair horizon while its frame lives.
  bool Seen(unsigned short seq) const { return media_.Get(seq) != nullptr || released_.Test(seq); }
  // Whether seq was let go past the repair horizon while its frame lives,
  // and whether it carried the marker: what decoding order asks of a
  // packet that is no longer held.
  bool Released(unsigned short seq) const { return released_.Test(seq); }
  bool ReleasedMarker(unsigned short seq) const { return releasedMarkers_.Test(seq); }
  CTevRtpPacket* Fec(unsigned short seq) const;
  CTevRtpPacket* Recovered(unsigned short seq) const;
  std::size_t MediaCount() const { return media_.size(); }
  std::size_t FecCount() const { return fecPackets_.size(); }
  std::size_t RecoveredCount() const { return recovered_.size(); }
  // The numbers held, ascending.
  std::vector<unsigned short> MediaNumbers() const;
  std::vector<unsigned short> FecNumbers() const;
  std::vector<unsigned short> RecoveredNumbers() const;

  // Stores a media packet under a number not stored; whether it opens or
  // closes a unit is told by SetEdges once it can be asked.
  void PutMedia(unsigned short seq, CTevRtpPacket* packet);
  void SetEdges(unsigned short seq, bool start, bool end);
  // Lets the media packet seq go; frames listing it keep the number, which
  // finds nothing from then on.
  void DropMedia(unsigned short seq);
  // Keeps an FEC packet under a number not kept, with what its last
  // recovery attempt waits for.
  void PutFec(unsigned short seq, CTevRtpPacket* packet, const FecWait& wait);
  // Lets the kept FEC packet seq go, unlisted from its frame, and the frame
  // too when nothing is left in it.
  void DropFec(unsigned short seq);
  // Rebuilt packets wait for the merge at the end of the call, under a cap
  // of their own: a packet beyond it is freed with a warning.
  void PutRecovered(unsigned short seq, CTevRtpPacket* packet);
  // The lowest-numbered rebuilt packet, now the caller's; null when none.
  std::unique_ptr<CTevRtpPacket> TakeRecovered();

  // Numbers in [base, base + span) (cyclic, span at most 256) whose media
  // packet is stored or rebuilt, and those under which an FEC packet is
  // kept: counted, not looked up one by one.
  int PresentMediaIn(unsigned short base, int span) const;
  int KeptFecIn(unsigned short base, int span) const { return retry_.StoredIn(base, span); }

  // The unit walks over stored media numbers (UnitBoundaryIndex).
  int FindUnitStart(unsigned short seq, unsigned short* start) const { return units_.FindStart(seq, start); }
  int FindUnitEnd(unsigned short seq, unsigned short* end) const { return units_.FindEnd(seq, end); }

  // The kept FEC packets a recovery attempt may now get further with, in
  // ascending order: the smallest number >= from, or -1.
  int NextRetry(int from) const { return retry_.NextRetry(from); }
  void TakeRetry(unsigned short seq) { retry_.TakeRetry(seq); }
  // What the attempt just made with the kept packet seq waits for.
  void AfterRetry(unsigned short seq, const FecWait& wait);

  // ---- Frames --------------------------------------------------------------
  const frame_info_t* Frame(unsigned int ts) const;
  std::size_t FrameCount() const { return frames_.size(); }
  // The timestamps of the frames, ascending.
  std::vector<unsigned int> FrameTimestamps() const;
  // Lists the stored packet seq in the frame of ts, made with createTime
  // now when missing. A packet that cannot be listed for want of memory
  // leaves the store again (it would never expire) and the failure goes on.
  frame_info_t& ListMedia(unsigned int ts, unsigned short seq, unsigned int now);
  void ListFec(unsigned int ts, unsigned short seq, unsigned int now);
  // Takes seq out of the frame's FEC list; the frame goes when empty.
  void UnlistFec(unsigned int ts, unsigned short seq);
  // The unit of frame ts that starts at start, or null.
  unit_info_t* Unit(unsigned int ts, unsigned short start);
  // The unit of the frame that starts at start, made when missing.
  unit_info_t& UnitFor(frame_info_t& frame, unsigned short start);
  // Frees the frame's units, the packets it lists and the record.
  void DropFrame(unsigned int ts);
  // Drops, oldest first, every frame more than maxAgeMs old on the
  // session's clock once it has seen the host's time now.
  void DropFramesOlderThan(unsigned int now, unsigned int maxAgeMs);
  // The oldest frame more than maxAgeMs old on the session's clock once it
  // has seen the host's time now, left in place; false when none is.
  bool OldestFrameOlderThan(unsigned int now, unsigned int maxAgeMs, unsigned int* ts);
  // The session's clock once it has seen the host's time now: every
  // operation that takes now advances it the same way.
  std::uint64_t AdvanceClock(unsigned int now) { return clock_.Advance(now); }
  // Frees everything the store holds.
  void Clear();

  // ---- Repair horizon ------------------------------------------------------
  // How long after a frame's record is made an FEC packet that covers its
  // packets can still arrive. Past it the packets of its units that were
  // complete and delivered leave the store, keeping only their numbers
  // (Seen) until the frame goes, and so do its kept FEC packets; an FEC
  // packet of that frame arriving later is of no use (PastRepairHorizon).
  // kHorizonIsLifetime, the default, keeps everything for the frame's
  // lifetime.
  static constexpr unsigned int kHorizonIsLifetime = 0xFFFFFFFFu;
  void SetRepairHorizon(unsigned int ms) { horizonMs_ = ms; }
  unsigned int RepairHorizon() const { return horizonMs_; }
  // Lets go, oldest frame first, what every frame more than the horizon
  // (at most lifetimeMs) old at now no longer needs; whether a frame went.
  bool ReleasePastHorizon(unsigned int now, unsigned int lifetimeMs);
  bool PastRepairHorizon(unsigned int ts) const;

  // ---- Caps ----------------------------------------------------------------
  // What a stored packet counts against the held-bytes cap.
  static std::size_t ChargeOf(CTevRtpPacket& packet);
  // Bytes the stores hold now, rebuilt packets included.
  std::size_t HeldBytes() const { return heldBytes_ + recoveredBytes_; }
  const StoreDrops& Drops() const { return drops_; }
  // Drops the oldest frames until charge more bytes fit under the cap.
  void MakeRoomFor(std::size_t charge, unsigned int now);
  // Drops the FEC packets kept longest until one more fits under the cap.
  void MakeRoomForKeptFec();
  // Whether the media window an attempt waits for starts near enough to
  // the newest stored media number for its FEC packet to be kept.
  bool InReach(const FecWait& wait) const;
  unsigned short NewestMedia() const { return newestMediaSeq_; }

 private:
  using PacketMap = std::map<unsigned short, CTevRtpPacket*>;
  using FrameMap = std::map<unsigned int, frame_info_t*>;
  // Where each kept FEC packet sits in its frame's list and in the order
  // of keeping, so that it leaves either without a search.
  struct KeptFecPlace {
    unsigned int ts;
    std::list<unsigned short>::iterator inFrame;
    std::list<unsigned short>::iterator inOrder;
  };
  static constexpr int kSequenceNumbers = 65536;

  frame_info_t& FrameFor(unsigned int ts, unsigned int now);
  frame_info_t* FindFrame(unsigned int ts) const;
  void EraseFec(PacketMap::iterator entry);
  void RememberKeptFec(unsigned int ts, unsigned short seq, std::list<unsigned short>::iterator at);
  void ForgetKeptFec(unsigned short seq);
  void DropFrameIfEmpty(FrameMap::iterator entry);
  void DropFrame(FrameMap::iterator entry);
  void NoteNewestMedia(unsigned short seq);
  void ReleaseFrame(unsigned int ts, frame_info_t& frame);
  void DropKeptFecOf(frame_info_t& frame);
  // The room a frame's list of numbers is made with and a spare record
  // keeps: twice the running mean of what frames listed.
  std::size_t ListRoom() const;
  void KeepListRoom(std::vector<unsigned short>& list);
  static void Hold(std::size_t* held, CTevRtpPacket& packet) { *held += ChargeOf(packet); }
  static void Release(std::size_t* held, CTevRtpPacket& packet);

  // Declared first, so that it outlives every packet it handed out.
  PacketPool pool_;
  PacketMap fecPackets_;
  PacketMap recovered_;
  FrameMap frames_;
  // The media store: the stored packet of each number, so that storing,
  // finding and dropping a packet cost a page and a slot (the ascending
  // walk goes through the boundary index's set of stored numbers).
  MediaSeqTable media_;
  // The frame asked for last: the packets of one frame mostly come
  // together, so most lookups end here. Null once that frame is dropped.
  mutable unsigned int lastFrameTs_ = 0;
  mutable frame_info_t* lastFrame_ = nullptr;
  UnitBoundaryIndex units_;
  FecRetryIndex retry_;
  SessionClock clock_;
  FrameAges ages_;
  // The frames not yet past the repair horizon, in the same order.
  FrameAges unreleased_;
  // Numbers of media packets let go past the horizon whose frames live:
  // those of the window, so held in pages (a packet whose page finds no
  // memory stays held instead).
  SeqMarks released_;
  // Those of them that carried the marker: where the next frame starts.
  // One whose page finds no memory is not recorded, and the next frame's
  // start is then unknown, as after a lost marker packet.
  SeqMarks releasedMarkers_;
  unsigned int horizonMs_ = kHorizonIsLifetime;
  std::map<unsigned short, KeptFecPlace> fecPlaces_;
  std::list<unsigned short> fecOrder_;
  MapNodePool<PacketMap> packetNodes_;
  MapNodePool<std::map<unsigned short, unit_info_t*>> unitNodes_;
  MapNodePool<FrameMap> frameNodes_;
  MapNodePool<std::map<unsigned short, KeptFecPlace>> fecPlaceNodes_;
  ListNodePool<unsigned short> seqNodes_;
  ListNodePool<unsigned short> fecOrderNodes_;
  RecordPool<unit_info_t> unitRecords_;
  RecordPool<frame_info_t> frameRecords_;
  // Charges of the media and FEC stores, and of the rebuilt packets that
  // wait for the merge.
  std::size_t heldBytes_ = 0;
  std::size_t recoveredBytes_ = 0;
  StoreDrops drops_;
  // Running mean of the numbers a frame listed, times 16.
  std::size_t listedMeanX16_ = 0;
  unsigned short newestMediaSeq_ = 0;
  bool haveNewestMedia_ = false;
};

}  // namespace tevrtp

#endif  // TEVRTP_SESSION_RECEIVE_STORE_H
