// Text that came from the network (an SDES CNAME, any other item a peer
// chooses) is data, not terminal output: its bytes may be anything, and a
// program must neither pass control sequences to the terminal nor fail to
// write its JSON because a peer sent bytes that are not UTF-8.
#ifndef TEVRTP_HOSTKIT_PEER_TEXT_H
#define TEVRTP_HOSTKIT_PEER_TEXT_H

#include <string>

namespace hostkit {

// For a report line: well-formed UTF-8 of printable characters stays as it
// is; every other byte (C0 and C1 controls, DEL, a backslash, a byte that
// does not start or continue a valid UTF-8 sequence) is written \xNN.
std::string PrintableText(const std::string& bytes);

// For JSON: well-formed UTF-8 stays as it is, every byte of an ill-formed
// sequence becomes U+FFFD. JSON escaping of controls is the writer's.
std::string ValidUtf8(const std::string& bytes);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_PEER_TEXT_H
