#include "common/stop_signals.h"

#include <signal.h>

#include <initializer_list>

namespace pemko::tools {
namespace {

// A signal handler can reach nothing but a flag like this one.
volatile sig_atomic_t stopRequested = 0;

void OnStopSignal(int) { stopRequested = 1; }

}  // namespace

void CatchStopSignals() {
  // SA_RESTART: calls the signal interrupts go on, in this code and in the codec libraries alike;
  // the flag is read where the tool can stop cleanly.
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
}

bool StopRequested() { return stopRequested != 0; }

}  // namespace pemko::tools
