// Per-frame bookkeeping of the receive path: one frame_info_t per RTP
// timestamp, one unit_info_t per NAL unit whose first packet was reached.
// Plain records in a fixed field order; the receive store owns them (its
// frame map owns each frame record, each frame's unitMap owns its unit
// records), so that every record leaves with the packets it describes.
#ifndef TEVRTP_RECEIVE_RECORDS_H
#define TEVRTP_RECEIVE_RECORDS_H

#include <cstdint>
#include <list>
#include <map>
#include <vector>

struct unit_info_t {
  unsigned short startSeq;  // first packet of the unit, also its key in unitMap
  int packetCount;          // packets known from startSeq without a gap, at least 1
  int delivered;            // 1 once the unit reached the sink
  int complete;             // 1 once the unit's last packet was reached without a gap
};

struct frame_info_t {
  unsigned int createTime;                          // LastReceivedTime at creation, ms
  std::map<unsigned short, unit_info_t*> unitMap;   // by startSeq, plain numeric order; owns
  std::vector<unsigned short> mediaSeqList;         // stored media packets, in storing order
  std::list<unsigned short> fecSeqList;             // kept FEC packets, in storing order
  // Beside the fields above, for the store's own bookkeeping:
  std::uint64_t createTick;                         // the session's clock at creation, ms (session_clock.h)
  bool released;                                    // past the repair horizon: complete units hold no payload
};

#endif  // TEVRTP_RECEIVE_RECORDS_H
