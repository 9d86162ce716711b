#pragma once

namespace corvane::test {

// A loopback port that nothing listens on: bound to an ephemeral port,
// noted, closed. Connecting to it is refused. -1 when none could be had.
int ClosedLoopbackPort();

}  // namespace corvane::test
