/*
 * Turns the plug-in's raw output bytes into records. ReadMarkerRecords works on the copy made by
 * ReadAllRecords and drops the empty ones, while IsAllZero looks at the bytes directly.
 */
#include "host/host_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pemko::host {

namespace {

static_assert(sizeof(std::array<RecordValues, kRecordCount>) == kOutputBytes,
              "records are read with one copy of the whole output");

bool IsEmpty(const RecordValues& values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return v == 0.0; });
}

}  // namespace

std::array<RecordValues, kRecordCount> ReadAllRecords(const OutputBuffer& out) {
  std::array<RecordValues, kRecordCount> records;
  // Copied rather than cast, as a byte array need not be aligned for doubles.
  std::memcpy(records.data(), out.data(), kOutputBytes);
  return records;
}

std::vector<HostRecord> ReadMarkerRecords(const OutputBuffer& out) {
  std::vector<HostRecord> markers;
  const auto records = ReadAllRecords(out);
  for (std::size_t k = 0; k < kRecordCount; ++k) {
    if (IsEmpty(records[k])) continue;
    const int id = static_cast<int>(std::lround(records[k][kRecordDoubles - 1]));
    // Keeps the original index, so markers in records 0 and 2 are reported as 0 and 2.
    markers.push_back({k, id, records[k]});
  }
  return markers;
}

// Stricter than IsEmpty: a -0.0 equals zero as a double but has a nonzero byte.
bool IsAllZero(const OutputBuffer& out) {
  return std::all_of(out.begin(), out.end(), [](unsigned char b) { return b == 0; });
}

}  // namespace pemko::host
