// Suzuki and Abe's border following as OpenCV implements it for CV_RETR_LIST: the image is
// scanned row by row, and every change between neighbours that starts an outer border (background
// then an unvisited foreground pixel) or a hole border (a foreground pixel not marked as a right
// bound, then background) is traced at once, marking its pixels so that no border is found twice.
// The marks are OpenCV's: a traced pixel whose right neighbour is background becomes kRightBound,
// any other traced pixel kOnBorder. OpenCV scales the foreground to 1 first; here it stays 255.
#include "detector/candidates/contour_tracing.h"

#include <opencv2/core/hal/intrin.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "detector/candidates/contour_bounds.h"

namespace pemko::detail {

namespace {

constexpr std::uint8_t kForeground = 255;
constexpr std::uint8_t kOnBorder = 2;
constexpr std::uint8_t kRightBound = 0x82;

// Chain code directions counter-clockwise from the right, as steps.
constexpr CvPoint kSteps[8] = {{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}};

// A state of the trace: the direction its search starts from (that of the pixel it came from)
// in bits 8 to 10, and the current pixel's neighbour mask (bit k set when the neighbour in
// direction k is foreground) below. kTurns gives each state's next direction, the first
// foreground one counter-clockwise after the start (the start itself when it is the only one),
// and the start bits of the next state, which point back.
struct Turns {
  constexpr Turns() : direction(), back() {
    for (int from = 0; from < 8; ++from) {
      for (int mask = 1; mask < 256; ++mask) {
        int d = from + 1;
        while (((mask >> (d & 7)) & 1) == 0) ++d;
        d &= 7;
        direction[from << 8 | mask] = static_cast<std::uint8_t>(d);
        back[from << 8 | mask] = static_cast<std::uint16_t>(((d + 4) & 7) << 8);
      }
    }
  }
  std::uint8_t direction[8 * 256];
  std::uint16_t back[8 * 256];
};
constexpr Turns kTurns;

// The image offsets of the directions, and of each state's next pixel: one look-up takes a step
// from one pixel to the next.
class StepTable {
 public:
  explicit StepTable(int step) {
    const std::ptrdiff_t s = step;
    const std::ptrdiff_t offsets[8] = {1, 1 - s, -s, -1 - s, -1, s - 1, s, s + 1};
    for (int k = 0; k < 8; ++k) neighbours_[k] = offsets[k];
    for (int state = 0; state < 8 * 256; ++state) offset_[state] = offsets[kTurns.direction[state]];
  }

  // The neighbour mask of a pixel.
  unsigned Mask(const std::uint8_t* pixel) const {
    unsigned mask = 0;
    for (int k = 0; k < 8; ++k) mask |= static_cast<unsigned>(pixel[neighbours_[k]] != 0) << k;
    return mask;
  }
  std::ptrdiff_t Neighbour(int direction) const { return neighbours_[direction]; }
  std::ptrdiff_t Offset(unsigned state) const { return offset_[state]; }

 private:
  std::ptrdiff_t neighbours_[8];
  std::ptrdiff_t offset_[8 * 256];
};

// Writes points into a vector used as a buffer, through pointers of its own: the image's marks
// are byte stores, which may alias anything, and would otherwise make every point reload the
// vector's end. The vector only grows, so that a frame's contours reuse one allocation.
class PointWriter {
 public:
  explicit PointWriter(std::vector<CvPoint>& buffer) : buffer_(buffer) {
    if (buffer_.size() < 64) buffer_.resize(64);
    out_ = buffer_.data();
    end_ = out_ + buffer_.size();
  }

  void Append(const CvPoint& point) {
    if (out_ == end_) Grow();
    *out_++ = point;
  }
  int Count() const { return static_cast<int>(out_ - buffer_.data()); }

 private:
  void Grow() {
    const std::size_t written = buffer_.size();
    buffer_.resize(2 * written);
    out_ = buffer_.data() + written;
    end_ = buffer_.data() + buffer_.size();
  }

  std::vector<CvPoint>& buffer_;
  CvPoint* out_;
  CvPoint* end_;
};

// Follows the border through `start`, the pixel at `point`, writes its points to the front of
// `buffer` and gives their count. An outer border is entered from the left, a hole border from
// the right; each step searches counter-clockwise from the pixel it came from for the next
// foreground neighbour, and the trace ends when it leaves the start for its first successor a
// second time. The searches are look-ups on the neighbour mask, which spares a hard-to-predict
// branch per neighbour tried.
int FollowBorder(std::uint8_t* start, CvPoint point, bool hole, const StepTable& table,
                 std::vector<CvPoint>& buffer) {
  PointWriter writer(buffer);
  const unsigned startMask = table.Mask(start);
  if (startMask == 0) {  // a pixel alone
    *start = kRightBound;
    writer.Append(point);
    return writer.Count();
  }
  // The first successor, searching clockwise from the entry side.
  const int entry = hole ? 0 : 4;
  int first = entry;
  do {
    first = (first - 1) & 7;
  } while (((startMask >> first) & 1) == 0);
  std::uint8_t* const second = start + table.Neighbour(first);
  std::uint8_t* current = start;
  unsigned state = static_cast<unsigned>(first) << 8 | startMask;
  for (;;) {
    const int from = static_cast<int>(state >> 8);
    const int s = kTurns.direction[state];
    std::uint8_t* const next = current + table.Offset(state);
    // The search passed the background on its right.
    const bool rightBound = static_cast<unsigned>(s - 1) < static_cast<unsigned>(from);
    const std::uint8_t mark =
        rightBound ? kRightBound : (*current == kForeground ? kOnBorder : *current);
    writer.Append(point);
    point.x += kSteps[s].x;
    point.y += kSteps[s].y;
    if (next == start && current == second) {
      *current = mark;
      return writer.Count();
    }
    // The mark keeps the pixel foreground, so the next mask may be read before it is written:
    // the next look-up then does not wait on the store.
    state = kTurns.back[state] | table.Mask(next);
    *current = mark;
    current = next;
  }
}

// Whether a border starts at a pixel with `before` on its left.
bool StartsBorder(std::uint8_t before, std::uint8_t pixel) {
  return (before == 0 && pixel == kForeground) ||
         (pixel == 0 && (before == kForeground || before == kOnBorder));
}

// The first x in [x, end) where a border starts; `end` when there is none. Most changes along a
// row cross borders traced already, and sixteen pixels go a step until one that does not.
int NextBorderStart(const std::uint8_t* row, int x, int end) {
#if CV_SIMD128
  const cv::v_uint8x16 zero = cv::v_setzero_u8();
  const cv::v_uint8x16 foreground = cv::v_setall_u8(kForeground);
  const cv::v_uint8x16 onBorder = cv::v_setall_u8(kOnBorder);
  for (; x + 16 <= end; x += 16) {
    const cv::v_uint8x16 pixel = cv::v_load(row + x);
    const cv::v_uint8x16 before = cv::v_load(row + x - 1);
    const cv::v_uint8x16 starts =
        ((before == zero) & (pixel == foreground)) |
        ((pixel == zero) & ((before == foreground) | (before == onBorder)));
    if (cv::v_check_any(starts)) return x + cv::v_scan_forward(cv::v_reinterpret_as_s8(starts));
  }
#endif
  for (; x < end; ++x)
    if (StartsBorder(row[x - 1], row[x])) return x;
  return end;
}

void ClearOutermostPixels(CvMat* binary) {
  std::uint8_t* first = binary->data.ptr;
  std::uint8_t* last = first + static_cast<std::size_t>(binary->rows - 1) * binary->step;
  std::fill(first, first + binary->cols, 0);
  std::fill(last, last + binary->cols, 0);
  for (int y = 1; y < binary->rows - 1; ++y) {
    std::uint8_t* row = first + static_cast<std::size_t>(y) * binary->step;
    row[0] = row[binary->cols - 1] = 0;
  }
}

CvRect BoxOf(const CvPoint* points, int count) {
  int left = points[0].x, right = left, top = points[0].y, bottom = top;
  for (int i = 1; i < count; ++i) {
    const CvPoint& p = points[i];
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  return cvRect(left, top, right - left + 1, bottom - top + 1);
}

// The traced border as OpenCV's contour, put in front of the list `first`, as cvFindContours
// links them.
CvSeq* PrependContour(const CvPoint* points, int count, const CvRect& box, bool hole,
                      CvMemStorage* storage, CvSeq* first) {
  CvSeq* contour = cvCreateSeq(CV_SEQ_POLYGON | (hole ? CV_SEQ_FLAG_HOLE : 0), sizeof(CvContour),
                               sizeof(CvPoint), storage);
  cvSeqPushMulti(contour, points, count);
  reinterpret_cast<CvContour*>(contour)->rect = box;
  contour->h_next = first;
  if (first != nullptr) first->h_prev = contour;
  return contour;
}

}  // namespace

CvSeq* TraceContours(CvMat* binary, CvMemStorage* storage, double minArea,
                     std::vector<CvPoint>& points) {
  if (binary->rows == 0 || binary->cols == 0) return nullptr;
  ClearOutermostPixels(binary);
  const StepTable table(binary->step);
  const int end = binary->cols - 1;
  CvSeq* first = nullptr;
  for (int y = 1; y < binary->rows - 1; ++y) {
    std::uint8_t* row = binary->data.ptr + static_cast<std::size_t>(y) * binary->step;
    for (int x = NextBorderStart(row, 1, end); x < end; x = NextBorderStart(row, x + 1, end)) {
      const bool hole = row[x] == 0;
      const int startX = hole ? x - 1 : x;
      const int count = FollowBorder(row + startX, cvPoint(startX, y), hole, table, points);
      const CvRect box = BoxOf(points.data(), count);
      if (BoxCanHold(box, minArea))
        first = PrependContour(points.data(), count, box, hole, storage, first);
    }
  }
  return first;
}

}  // namespace pemko::detail
