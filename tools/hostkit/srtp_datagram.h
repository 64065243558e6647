// The sender's SRTP step over what MediaSender hands back.
//
// The session stamps its FEC packets with the media SSRC but numbers them
// in a sequence space of their own. Under SRTP the pair (SSRC, index)
// picks the keystream and the replay slot, so the two spaces would meet:
// the same keystream twice, and packets the sender's libsrtp2 refuses or
// the receiver's drops as replays. FEC therefore leaves under an SSRC of
// its own, as an RFC 5109 stream would; the receiving session sorts FEC
// by payload type and never looks at that SSRC.
#ifndef TEVRTP_HOSTKIT_SRTP_DATAGRAM_H
#define TEVRTP_HOSTKIT_SRTP_DATAGRAM_H

#include <cstdint>

#include "media_sender.h"
#include "srtp_session.h"

namespace hostkit {

// Moves an FEC datagram to fec_ssrc, then protects it in place. False
// when libsrtp2 refuses (the datagram must not be sent).
bool ProtectDatagram(SrtpSession& srtp, uint32_t fec_ssrc, Datagram& d);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_SRTP_DATAGRAM_H
