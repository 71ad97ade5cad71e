// The threads of this process, for tests of the library's promise to run on its caller's thread.
#ifndef PEMKO_TESTS_SUPPORT_THREAD_COUNT_H
#define PEMKO_TESTS_SUPPORT_THREAD_COUNT_H

#include <cstddef>
#include <filesystem>
#include <iterator>

namespace pemko::test {

// One folder each under /proc/self/task.
inline std::size_t ThreadCount() {
  const std::filesystem::directory_iterator tasks("/proc/self/task");
  return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

}  // namespace pemko::test

#endif  // PEMKO_TESTS_SUPPORT_THREAD_COUNT_H
