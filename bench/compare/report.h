// The comparison's tables and the check of the goals, as Markdown.
#ifndef PEMKO_BENCH_COMPARE_REPORT_H
#define PEMKO_BENCH_COMPARE_REPORT_H

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "compare/measure.h"
#include "compare/memory.h"

namespace pemko::bench {

using ScenarioResults = std::map<std::string, std::vector<Measurement>>;

std::string ScenarioTable(const std::string& scenario, const std::vector<Measurement>& rows);

// Rows of the first scenario, a column per scenario: (marker count, its rows).
std::string MarkerCountTable(const std::vector<std::pair<int, std::vector<Measurement>>>& counts);

std::string MemoryTable(const std::vector<std::string>& names,
                        const std::map<std::string, MemoryFigures>& figures, int frames);

// The goals we hold pemko to, each with the figure from this run and whether it is met.
std::string GoalsTable(const ScenarioResults& results,
                       const std::map<std::string, MemoryFigures>& memory);

}  // namespace pemko::bench

#endif  // PEMKO_BENCH_COMPARE_REPORT_H
