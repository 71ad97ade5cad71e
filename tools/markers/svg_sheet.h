// Print sheets of markers as SVG pages, in millimetres: each marker at a given side of its black
// square, inside its white margin, with cut marks at the margin's corners and its id below.
#ifndef PEMKO_TOOLS_MARKERS_SVG_SHEET_H
#define PEMKO_TOOLS_MARKERS_SVG_SHEET_H

#include <optional>
#include <string>
#include <vector>

namespace pemko::tools {

struct Paper {
  std::string name;
  double width;  // mm
  double height;
};

// "a4", "a3" or "letter".
std::optional<Paper> PaperByName(const std::string& name);

struct SheetOptions {
  double blackSide = 50;  // mm
  int marginCells = 2;
  Paper paper = {"a4", 210, 297};
};

// As many pages as the markers need, in the order of `ids`; empty when a single marker does not
// fit on a page.
std::vector<std::string> SheetPages(const std::vector<int>& ids, const SheetOptions& options);

}  // namespace pemko::tools

#endif  // PEMKO_TOOLS_MARKERS_SVG_SHEET_H
