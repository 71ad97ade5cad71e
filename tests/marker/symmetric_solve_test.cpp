// The pose refinement's small solves against cv::solve with DECOMP_CHOLESKY, the oracle they
// stand in for: the same answer, and the same refusals, on the systems a descent meets.
#include "marker/symmetric_solve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace pemko {
namespace {

// A system of n unknowns from a seeded engine.
struct SystemCase {
  std::string name;
  // Builds an n by n matrix, so that one case serves both sizes; drawing from the engine varies it
  // from trial to trial.
  std::function<cv::Mat(int n, std::mt19937& engine)> matrix;
};

cv::Mat Random(int rows, int cols, std::mt19937& engine, double scale = 1) {
  std::uniform_real_distribution<double> uniform(-scale, scale);
  cv::Mat m(rows, cols, CV_64F);
  // Mat_ of the matching type is only a header over m's data, so the writes land in m.
  for (double& v : cv::Mat_<double>(m)) v = uniform(engine);
  return m;
}

std::vector<SystemCase> SystemCases() {
  return {
      {"WellConditioned",
       [](int n, std::mt19937& e) {
         const cv::Mat j = Random(n, 2 * n, e);
         return cv::Mat(j * j.t() + cv::Mat::eye(n, n, CV_64F));
       }},
      // As the normal equations of a pose: pixel residuals against rotations (focal length times
      // depth) and translations (focal length over depth), lightly damped.
      {"ScaledAsAPose",
       [](int n, std::mt19937& e) {
         cv::Mat j = Random(8, n, e);
         // For n = 6 columns 0 to 2 are scaled by 2e4 and 3 to 5 by 40; for n = 3 only column 0
         // gets 2e4.
         for (int c = 0; c < n; ++c) j.col(c) *= (c < n / 2 ? 2e4 : 40.0);
         cv::Mat a = j.t() * j;
         a.diag() *= 1 + 1e-3;
         return a;
       }},
      {"NearlySingular",
       [](int n, std::mt19937& e) {
         cv::Mat j = Random(n, n - 1, e);
         cv::Mat a = j * j.t();
         // n - 1 columns leave the product one rank short; this lifts its zero eigenvalue to about
         // 1e-9.
         a.diag() += 1e-9;
         return a;
       }},
      {"Singular",
       [](int n, std::mt19937& e) {
         const cv::Mat j = Random(n, n - 1, e);
         cv::Mat a = j * j.t();
         // Row before column: the last corner ends up as a(0, 0), so the matrix stays symmetric
         // and its first and last equations are identical.
         a.row(0).copyTo(a.row(n - 1));
         a.col(0).copyTo(a.col(n - 1));
         return a;
       }},
      {"Zero", [](int n, std::mt19937&) { return cv::Mat(cv::Mat::zeros(n, n, CV_64F)); }},
      {"Indefinite",
       [](int n, std::mt19937& e) {
         const cv::Mat j = Random(n, 2 * n, e);
         cv::Mat a = j * j.t();
         // The leading block stays positive definite, so a Cholesky solver meets the bad pivot
         // only at the last step.
         a.at<double>(n - 1, n - 1) = -1;
         return a;
       }},
      {"NotANumber",
       [](int n, std::mt19937& e) {
         cv::Mat a = Random(n, n, e);
         a = a * a.t();
         // Comparisons with NaN are false, so whether this system is refused hangs on how the
         // pivot test is written.
         a.at<double>(1, 1) = std::numeric_limits<double>::quiet_NaN();
         return a;
       }},
  };
}

class SymmetricSolveTest : public ::testing::TestWithParam<SystemCase> {
 protected:
  template <int n>
  void ExpectAsOpenCv() {
    std::mt19937 engine(23);
    for (int trial = 0; trial < 50; ++trial) {
      SCOPED_TRACE(trial);
      const cv::Matx<double, n, n> a(GetParam().matrix(n, engine));
      const cv::Vec<double, n> b(Random(n, 1, engine));
      cv::Mat expected;
      const bool solved = cv::solve(cv::Mat(a), cv::Mat(b), expected, cv::DECOMP_CHOLESKY);
      cv::Vec<double, n> x;
      ASSERT_EQ(SolveSymmetric(a, b, x), solved);
      if (!solved) continue;
      for (int i = 0; i < n; ++i) {
        const double want = expected.at<double>(i);
        // EXPECT_NEAR fails on NaN even when both sides are NaN.
        if (std::isnan(want)) {
          EXPECT_TRUE(std::isnan(x[i])) << i;
        } else {
          // With eigenvalues down to 1e-9, as in NearlySingular, rounding alone can shift an
          // answer by about 1e-7 of its size. A bound of 1e-12 therefore holds SolveSymmetric
          // close to OpenCV's own order of arithmetic, and a wanted 0 must be met exactly.
          EXPECT_NEAR(x[i], want, 1e-12 * std::abs(want)) << i;
        }
      }
    }
  }
};

TEST_P(SymmetricSolveTest, SixUnknownsAsOpenCv) { ExpectAsOpenCv<6>(); }

TEST_P(SymmetricSolveTest, ThreeUnknownsAsOpenCv) { ExpectAsOpenCv<3>(); }

INSTANTIATE_TEST_SUITE_P(Systems, SymmetricSolveTest, ::testing::ValuesIn(SystemCases()),
                         [](const ::testing::TestParamInfo<SystemCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace pemko
