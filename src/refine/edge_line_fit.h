// The line of one edge through its sub-pixel edge points, fitted only to the points that look
// like the rest of the edge: a glare or a shadow across part of the border changes the grey
// levels there or moves the transition away from the line the other points agree on.
#ifndef PEMKO_REFINE_EDGE_LINE_FIT_H
#define PEMKO_REFINE_EDGE_LINE_FIT_H

#include <vector>

#include "refine/edge_frame.h"
#include "refine/edge_transition.h"

namespace pemko::detail {

// Keeps the samples whose two grey levels match the edge's typical ones (medians); false when
// the edge shows too little contrast or too few samples stay. `scratch` is working memory.
bool KeepSamplesOfTypicalLevels(std::vector<EdgeSample>& samples, int minSamples,
                                std::vector<double>& scratch);

// Least squares of the samples' offsets on their places along the edge, over those lying no
// more than `inside` inside `around` and `outside` outside it; false when fewer than `minSamples`
// remain or they fix no line.
bool LeastSquaresLine(const std::vector<EdgeSample>& samples, const EdgeLine& around,
                      double inside, double outside, int minSamples, EdgeLine& line);

// Samples in order along the edge. Least median of squares over lines through the medians of
// groups of neighbouring samples, then least squares over the samples within a few robust
// deviations of the line, twice. False when fewer than `minSamples` agree.
bool FitEdgeLine(const std::vector<EdgeSample>& samples, int minSamples,
                 std::vector<double>& scratch, EdgeLine& line);

}  // namespace pemko::detail

#endif  // PEMKO_REFINE_EDGE_LINE_FIT_H
