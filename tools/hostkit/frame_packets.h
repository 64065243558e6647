// Media packets per frame an input will take, as the sender packetizes it:
// small units share a STAP-A, and a large one is cut into equal fragments,
// so this is more than its bytes over the MTU. The repair sender's FEC
// choice starts from it.
#ifndef TEVRTP_HOSTKIT_FRAME_PACKETS_H
#define TEVRTP_HOSTKIT_FRAME_PACKETS_H

#include <cstddef>
#include <vector>

#include "access_unit.h"
#include "annexb.h"
#include "video_codec.h"

namespace hostkit {

double PacketsPerFrame(const std::vector<Bytes>& nals, const std::vector<AccessUnit>& units, size_t mtu,
                       VideoCodec codec = VideoCodec::kH264);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_FRAME_PACKETS_H
