// Where a finished trace line goes: the host's log function when one is
// set (tev_log.h), else the trace object and its outside trace library.
#ifndef TEVRTP_UTIL_LOG_ROUTE_H
#define TEVRTP_UTIL_LOG_ROUTE_H

namespace tevrtp {

void RouteTraceLine(int level, const char* line);

}  // namespace tevrtp

#endif  // TEVRTP_UTIL_LOG_ROUTE_H
