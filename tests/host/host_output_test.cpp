// The output records a host receives: the first ten markers of the detector's list.
#include "host/host_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "host/host_records.h"
#include "support/detector_access.h"
#include "support/marker_scene.h"

namespace pemko {
namespace {

using test::TestCamera;

// Markers with ids cycling through 0..7, each at a pose of its own.
std::vector<Marker> MakeMarkers(const TestCamera& camera, int count) {
  std::vector<Marker> markers;
  for (int k = 0; k < count; ++k) {
    test::TestPose pose = test::TableTopPose();
    // Every marker is moved by 0.5 along x and 1 along z from the one before it, so records in the
    // wrong order would not match.
    pose.translation[0] += 0.5 * k;
    pose.translation[2] += k;
    const auto corners = test::ProjectCorners(camera, pose);
    // Ids repeat after eight markers: with twelve of them, records 8 and 9 carry ids 0 and 1
    // again, so a record is tied to its place in the list and not to its id.
    markers.emplace_back(k % 8, corners.data(), &camera.matrix, &camera.distortion);
  }
  return markers;
}

host::OutputBuffer Write(const Detector& detector) {
  host::OutputBuffer out;
  // Doubles made of this pattern are not zero, so a record that is not cleared fails the check for
  // empty ones.
  std::fill(out.begin(), out.end(), 0xAB);
  WriteHostRecords(detector, out.data());
  return out;
}

class HostOutputTest : public testing::TestWithParam<int> {
 protected:
  TestCamera camera;
  Detector detector;
};

TEST_P(HostOutputTest, RecordsHoldTheFirstTenMarkersAndZerosAfterThem) {
  const int count = GetParam();
  // The list is set directly, without a detection, so the test controls the number and order of
  // the markers.
  detail::MarkerList(detector) = MakeMarkers(camera, count);
  const auto records = host::ReadAllRecords(Write(detector));
  for (int k = 0; k < static_cast<int>(host::kRecordCount); ++k) {
    SCOPED_TRACE("record " + std::to_string(k));
    const auto& record = records[static_cast<std::size_t>(k)];
    // With 3 markers, records 3 to 9 must be zero. With 12 this branch is never taken, and the
    // last two markers have no record.
    if (k >= count) {
      EXPECT_TRUE(std::all_of(record.begin(), record.end(), [](double v) { return v == 0; }));
      continue;
    }
    const Marker& marker = detector.GetMarker(static_cast<unsigned int>(k));
    double matrix[16];
    marker.GetOpenGlMatrix(matrix, false);
    // Compared exactly, as both sides come from the same calculation without the axis flip.
    // Element 15 is left out because the id takes the place of the matrix's 1.
    for (int e = 0; e < 15; ++e) EXPECT_EQ(record[static_cast<std::size_t>(e)], matrix[e]) << e;
    EXPECT_EQ(record[15], marker.id);
    EXPECT_EQ(record[3], 0.0);
    EXPECT_EQ(record[7], 0.0);
    EXPECT_EQ(record[11], 0.0);
  }
}

// The counts cover an empty list, one marker, a partly filled output, an exactly full one and two
// markers too many.
INSTANTIATE_TEST_SUITE_P(MarkerCounts, HostOutputTest, testing::Values(0, 1, 3, 10, 12),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "markers";
                         });

TEST(HostOutput, IdZeroStillFillsTheRecord) {
  TestCamera camera;
  Detector detector;
  detail::MarkerList(detector) = MakeMarkers(camera, 1);
  // The case depends on this id: a reader that took id 0 for an empty record would lose the
  // marker, so other values of the record have to show that it is filled.
  ASSERT_EQ(detector.GetMarker(0).id, 0);
  const auto markers = host::ReadMarkerRecords(Write(detector));
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(markers[0].id, 0);
  EXPECT_GT(markers[0].values[14], 0.0);  // in front of the camera
}

}  // namespace
}  // namespace pemko
