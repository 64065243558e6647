// RTCP captured from standard peers (fixtures/capture.sh made them), built
// into the test program so that it needs no file at run time, under wine
// too. Each text holds "datagram <hex>" lines, each followed by the fields
// tshark dissected from that datagram ("<field> <value>|<value>...").
#ifndef TEVRTP_TESTS_RTCP_FIXTURES_H
#define TEVRTP_TESTS_RTCP_FIXTURES_H

namespace tevrtp_test {

extern const char* const kGstreamerRtpbinFixture;
extern const char* const kFfmpegRtpFixture;

}  // namespace tevrtp_test

#endif  // TEVRTP_TESTS_RTCP_FIXTURES_H
