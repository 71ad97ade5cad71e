/*
 * Reads private members of Detector and calls its private member functions through pointers to
 * members, leaving the class itself unchanged. Each macro line pairs a tag type with one member;
 * the accessors at the end pass an empty tag to MemberPointer and apply the pointer it returns to
 * the detector they were given. Renaming a listed member stops the build here until its macro line
 * follows.
 */
#include "support/detector_access.h"

namespace pemko::detail {

namespace {

// Access checking does not apply to the template arguments of an explicit instantiation: each
// instantiation below hands one private member pointer to a friend function that ordinary code
// can call.
template <typename T>
using DetectorMember = T Detector::*;

template <typename Tag, typename Tag::type Member>
struct MemberOpener {
  // Being a friend defined in the class, this becomes an ordinary overload for each instantiated
  // Tag, with Member fixed at compile time.
  friend typename Tag::type MemberPointer(Tag) { return Member; }
};

// The tag's friend declaration lets argument-dependent lookup find the overload: for codeCellSize,
// MemberPointer(codeCellSizeTag{}) returns &Detector::codeCellSize.
#define PEMKO_DETECTOR_MEMBER(Name, Type) \
  struct Name##Tag {                      \
    using type = DetectorMember<Type>;    \
    friend type MemberPointer(Name##Tag); \
  };                                      \
  template struct MemberOpener<Name##Tag, &Detector::Name>

PEMKO_DETECTOR_MEMBER(markers, std::vector<Marker>);
PEMKO_DETECTOR_MEMBER(maxSegmentDeviation, double);
PEMKO_DETECTOR_MEMBER(shortSegmentLength, double);
PEMKO_DETECTOR_MEMBER(shortSegmentMergeAngle, double);
PEMKO_DETECTOR_MEMBER(longSegmentMergeAngle, double);
PEMKO_DETECTOR_MEMBER(codeCellSize, int);
PEMKO_DETECTOR_MEMBER(cameraMatrix, CvMat);
PEMKO_DETECTOR_MEMBER(cameraMatrixData, float[9]);
PEMKO_DETECTOR_MEMBER(distortionCoeffs, CvMat);
PEMKO_DETECTOR_MEMBER(distortionCoeffsData, float[14]);
PEMKO_DETECTOR_MEMBER(imageSize, CvPoint);
PEMKO_DETECTOR_MEMBER(grayImage, CvMat*);
PEMKO_DETECTOR_MEMBER(binaryImage, CvMat*);
PEMKO_DETECTOR_MEMBER(storage, CvMemStorage*);
PEMKO_DETECTOR_MEMBER(codeImage, IplImage*);
PEMKO_DETECTOR_MEMBER(codeCorners, CvPoint2D32f[4]);

using Orientation = Detector::EdgeOrientation;
using OrientationCheck = bool(Orientation&, Orientation&, Orientation&, Orientation&) const;
using CodeCheck = int(bool[5][5], Orientation) const;
// With a function type, DetectorMember becomes a pointer to member function, so the trailing const
// in the alias is part of the match.
PEMKO_DETECTOR_MEMBER(CheckOrientationValidityAndCorrect, OrientationCheck);
PEMKO_DETECTOR_MEMBER(ReadCodeAndCheckValidity, CodeCheck);
using SettingsRead = CandidateSearchSettings() const;
using QuadSearch = CvSeq*(void*, bool, const CandidateSearchSettings&);
PEMKO_DETECTOR_MEMBER(CandidateSettings, SettingsRead);
PEMKO_DETECTOR_MEMBER(QuadsInImage, QuadSearch);

#undef PEMKO_DETECTOR_MEMBER

}  // namespace

// Values fill DetectorInternals by position, so two swapped doubles would still compile.
// References and pointers look into d and must not outlive it; the numbers and imageSize are
// copies.
DetectorInternals Internals(const Detector& d) {
  return {d.*MemberPointer(markersTag{}),
          d.*MemberPointer(maxSegmentDeviationTag{}),
          d.*MemberPointer(shortSegmentLengthTag{}),
          d.*MemberPointer(shortSegmentMergeAngleTag{}),
          d.*MemberPointer(longSegmentMergeAngleTag{}),
          d.*MemberPointer(codeCellSizeTag{}),
          d.*MemberPointer(cameraMatrixTag{}),
          d.*MemberPointer(cameraMatrixDataTag{}),
          d.*MemberPointer(distortionCoeffsTag{}),
          d.*MemberPointer(distortionCoeffsDataTag{}),
          d.*MemberPointer(imageSizeTag{}),
          d.*MemberPointer(grayImageTag{}),
          d.*MemberPointer(binaryImageTag{}),
          d.*MemberPointer(storageTag{}),
          d.*MemberPointer(codeImageTag{}),
          d.*MemberPointer(codeCornersTag{})};
}

std::vector<Marker>& MarkerList(Detector& d) { return d.*MemberPointer(markersTag{}); }

bool CheckOrientationValidityAndCorrect(const Detector& d, Orientation& top, Orientation& right,
                                        Orientation& bottom, Orientation& left) {
  // The inner parentheses are needed because a call binds tighter than .* does.
  return (d.*MemberPointer(CheckOrientationValidityAndCorrectTag{}))(top, right, bottom, left);
}

int ReadCodeAndCheckValidity(const Detector& d, bool grid[5][5], Orientation top) {
  return (d.*MemberPointer(ReadCodeAndCheckValidityTag{}))(grid, top);
}

CandidateSearchSettings CandidateSettings(const Detector& d) {
  return (d.*MemberPointer(CandidateSettingsTag{}))();
}

const CvSeq* QuadsInImage(Detector& d, void* image, bool useSegments) {
  // Must come before the search: clearing afterwards would discard the sequence about to be
  // returned.
  cvClearMemStorage(d.*MemberPointer(storageTag{}));
  return (d.*MemberPointer(QuadsInImageTag{}))(image, useSegments, CandidateSettings(d));
}

}  // namespace pemko::detail
