// OpenCV's calls on the calling thread alone while one of these lives, for tests that render
// frames before they check the library's threads: OpenCV's pool, once a frame-sized loop of the
// renderer has started it, stays, and the thread sanitizer cannot see its synchronisation.
#ifndef PEMKO_TESTS_SUPPORT_SERIAL_OPENCV_H
#define PEMKO_TESTS_SUPPORT_SERIAL_OPENCV_H

#include <opencv2/core/utility.hpp>

namespace pemko::test {

class SerialOpenCv {
 public:
  SerialOpenCv() : threads_(cv::getNumThreads()) { cv::setNumThreads(0); }
  ~SerialOpenCv() { cv::setNumThreads(threads_); }
  SerialOpenCv(const SerialOpenCv&) = delete;
  SerialOpenCv& operator=(const SerialOpenCv&) = delete;

 private:
  int threads_;
};

}  // namespace pemko::test

#endif  // PEMKO_TESTS_SUPPORT_SERIAL_OPENCV_H
