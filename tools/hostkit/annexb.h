// Annex-B byte streams (H.264 Annex B): NAL units behind 3- or 4-byte start
// codes. The parser takes outside input, so every access stays within the
// given bytes whatever they hold.
#ifndef TEVRTP_HOSTKIT_ANNEXB_H
#define TEVRTP_HOSTKIT_ANNEXB_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hostkit {

using Bytes = std::vector<uint8_t>;

// The NAL units of an Annex-B stream, in order, without their start codes.
// Zero bytes in front of a start code (leading_zero_8bits, trailing_zero_8bits
// and the extra zero of a 4-byte code) belong to the byte stream, not to a
// unit, so they are dropped; so are empty units and bytes before the first
// start code.
std::vector<Bytes> SplitAnnexB(const uint8_t* data, size_t size);

// The units again as a byte stream, each behind 00 00 00 01.
Bytes JoinAnnexB(const std::vector<Bytes>& nals);

// Whole file into out. False with a message naming the path otherwise:
// also for anything but a regular file (a FIFO would block for ever, a
// device or a stream never end; none is opened for a blocking read) and
// when the file holds more than max_bytes.
bool ReadWholeFile(const std::string& path, Bytes& out, std::string& error,
                   size_t max_bytes = SIZE_MAX);
bool WriteWholeFile(const std::string& path, const Bytes& data, std::string& error);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_ANNEXB_H
