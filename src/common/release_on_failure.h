// A constructor that throws never reaches its destructor, so the OpenCV matrices, images and
// storage it has made by then would be lost. This holder releases them when it goes out of scope
// unarmed, that is unless the constructor got to its end and kept them.
#ifndef PEMKO_COMMON_RELEASE_ON_FAILURE_H
#define PEMKO_COMMON_RELEASE_ON_FAILURE_H

#include <utility>

namespace pemko::detail {

template <typename Release>
class ReleaseOnFailure {
 public:
  explicit ReleaseOnFailure(Release release) : release_(std::move(release)) {}
  ~ReleaseOnFailure() {
    if (!kept_) release_();
  }
  ReleaseOnFailure(const ReleaseOnFailure&) = delete;
  ReleaseOnFailure& operator=(const ReleaseOnFailure&) = delete;

  // The object is whole: from here its destructor releases what it owns.
  void Keep() { kept_ = true; }

 private:
  Release release_;
  bool kept_ = false;
};

}  // namespace pemko::detail

#endif  // PEMKO_COMMON_RELEASE_ON_FAILURE_H
