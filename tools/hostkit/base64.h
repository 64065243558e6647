// Base64 (RFC 4648 section 4, with padding) for the text forms of SDP:
// sprop-parameter-sets (RFC 6184) and the inline SRTP keys of RFC 4568.
#ifndef TEVRTP_HOSTKIT_BASE64_H
#define TEVRTP_HOSTKIT_BASE64_H

#include <string>

#include "annexb.h"

namespace hostkit {

std::string Base64(const Bytes& data);

// Strict decoding: the length a multiple of 4, only alphabet characters,
// '=' only as the one or two last characters. False (out untouched) otherwise.
bool DecodeBase64(const std::string& text, Bytes& out);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_BASE64_H
