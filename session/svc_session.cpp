// The SVC session's life cycle: the base session's, with the NAL header of
// the send side cleared and the output packet of the receive side made
// empty (it takes room at the first delivery).
#include "svc_session.h"

CMMRTPSession4SVC::CMMRTPSession4SVC(ITevRTPSessionSink* sink, unsigned int sourceId)
    : CMMRTPSessionBase(sink, sourceId), NalHeader(0) {}

CMMRTPSession4SVC::~CMMRTPSession4SVC() = default;
