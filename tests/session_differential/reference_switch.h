// Switches a session to the plain reference walks and re-scan (kept
// here, in the tests), so that a test can run it beside an indexed one.
#ifndef TEVRTP_TESTS_SESSION_DIFFERENTIAL_REFERENCE_SWITCH_H
#define TEVRTP_TESTS_SESSION_DIFFERENTIAL_REFERENCE_SWITCH_H

#include "session_base.h"
#include "receive_reference.h"

struct ReceiveReferenceSwitch {
  static void UseReferenceWalks(CMMRTPSessionBase& session) {
    static differential_test::ReferenceWalks walks;
    session.walks_ = &walks;
  }
  // Any walks the test holds, for as long as the session runs on them.
  static void UseWalks(CMMRTPSessionBase& session, tevrtp::ReceiveWalks* walks) { session.walks_ = walks; }
};

#endif  // TEVRTP_TESTS_SESSION_DIFFERENTIAL_REFERENCE_SWITCH_H
