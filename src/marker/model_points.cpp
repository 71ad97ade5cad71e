#include "marker/model_points.h"

#include "pemko.h"

namespace pemko {

namespace {

constexpr float kScale = 5.0f;
constexpr float kHalf = kScale / 2;

float uprightCheckData[2][3] = {{0, 0, 0}, {0, 0, kScale}};

}  // namespace

const double Marker::MarkerScale = kScale;

float modelPoints[12][3] = {
    {-kHalf, -kHalf, 0},       // the marker square, corners 0-3
    {-kHalf, kHalf, 0},        //
    {kHalf, kHalf, 0},         //
    {kHalf, -kHalf, 0},        //
    {-kHalf, -kHalf, kScale},  // the cube top above corners 0-3
    {-kHalf, kHalf, kScale},   //
    {kHalf, kHalf, kScale},    //
    {kHalf, -kHalf, kScale},   //
    {0, 0, 0},                 // the origin and the tips of the x, y and z axes
    {kScale, 0, 0},            //
    {0, kScale, 0},            //
    {0, 0, kScale},            //
};

const CvMat markerObjectPoints = cvMat(4, 1, CV_32FC3, modelPoints);
const CvMat overlayObjectPoints = cvMat(12, 1, CV_32FC3, modelPoints);
const CvMat uprightCheckPoints = cvMat(2, 1, CV_32FC3, uprightCheckData);

const cv::Point3f markerSquareCorners[4] = {
    {-kHalf, -kHalf, 0}, {-kHalf, kHalf, 0}, {kHalf, kHalf, 0}, {kHalf, -kHalf, 0}};
const cv::Point3f uprightAxisEnds[2] = {{0, 0, 0}, {0, 0, kScale}};

}  // namespace pemko
