/*
 * Rewrites the SSRC of FEC datagrams before SRTP protection, because authentication covers the RTP
 * header.
 */
#include "srtp_datagram.h"

#include "wire_bytes.h"

namespace hostkit {

bool ProtectDatagram(SrtpSession& srtp, uint32_t fec_ssrc, Datagram& d) {
  constexpr size_t kRtpHeader = 12;
  if (d.fec && d.bytes.size() >= kRtpHeader) Write32(d.bytes.data() + 8, fec_ssrc);
  return srtp.ProtectRtp(d.bytes);
}

}  // namespace hostkit
