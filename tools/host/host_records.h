// The output of the pemko plug-in's process(): ten records of sixteen doubles. A record holds a
// marker's column-major model-view matrix (OpenCV camera axes: x right, y down, z forward) with
// the marker's id in element 15; records without a marker are all zero.
#ifndef PEMKO_TOOLS_HOST_HOST_RECORDS_H
#define PEMKO_TOOLS_HOST_HOST_RECORDS_H

#include <array>
#include <cstddef>
#include <vector>

namespace pemko::host {

constexpr std::size_t kRecordCount = 10;
constexpr std::size_t kRecordDoubles = 16;
constexpr std::size_t kOutputBytes = kRecordCount * kRecordDoubles * sizeof(double);

using OutputBuffer = std::array<unsigned char, kOutputBytes>;
using RecordValues = std::array<double, kRecordDoubles>;

struct HostRecord {
  std::size_t index;    // place in the output, 0..9
  int id;               // element 15
  RecordValues values;  // the record as stored, element 15 included
};

// All ten records as stored.
std::array<RecordValues, kRecordCount> ReadAllRecords(const OutputBuffer& out);
// The records that hold a marker, in output order.
std::vector<HostRecord> ReadMarkerRecords(const OutputBuffer& out);
bool IsAllZero(const OutputBuffer& out);

}  // namespace pemko::host

#endif  // PEMKO_TOOLS_HOST_HOST_RECORDS_H
