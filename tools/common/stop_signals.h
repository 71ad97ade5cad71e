// Ctrl-C, `kill` and a closed terminal (SIGINT, SIGTERM, SIGHUP) ask a tool to stop: the signal
// only sets a flag that the tool reads between frames or files, so that the run ends the way
// any run ends, its outputs committed or removed, never midway through a file. SIGPIPE is
// ignored: a pipe whose reader has gone is a write error, reported and cleaned up like any other.
#ifndef PEMKO_TOOLS_COMMON_STOP_SIGNALS_H
#define PEMKO_TOOLS_COMMON_STOP_SIGNALS_H

namespace pemko::tools {

void CatchStopSignals();

// Whether a stop signal has arrived since CatchStopSignals.
bool StopRequested();

}  // namespace pemko::tools

#endif  // PEMKO_TOOLS_COMMON_STOP_SIGNALS_H
