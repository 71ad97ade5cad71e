// One run of pemko-detect, from checked options to the exit status.
#ifndef PEMKO_TOOLS_DETECT_RUN_H
#define PEMKO_TOOLS_DETECT_RUN_H

#include "detect/options.h"

namespace pemko::detect {

// 0 when at least one frame was processed, 1 on any error (reported on stderr, one line).
int Run(const Options& options);

}  // namespace pemko::detect

#endif  // PEMKO_TOOLS_DETECT_RUN_H
