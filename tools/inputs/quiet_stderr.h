// Keeps codec libraries (libpng, FFmpeg) from writing to stderr while they probe or decode a
// file: the tools report every failure themselves, in one line.
#ifndef PEMKO_TOOLS_INPUTS_QUIET_STDERR_H
#define PEMKO_TOOLS_INPUTS_QUIET_STDERR_H

namespace pemko::tools {

class QuietStderr {
 public:
  QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;
  ~QuietStderr();

 private:
  int saved_;
};

}  // namespace pemko::tools

#endif  // PEMKO_TOOLS_INPUTS_QUIET_STDERR_H
