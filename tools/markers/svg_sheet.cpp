#include "markers/svg_sheet.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

#include "render/marker_layout.h"

namespace pemko::tools {
namespace {

using render::kCodeCells;
using render::kFrameCells;
using render::kMarkerCells;

constexpr double kPageMargin = 12;  // mm
constexpr double kCutGap = 1.5;     // between the printed square's corner and a cut mark
constexpr double kCutLength = 5;
constexpr double kLabelSize = 3.5;       // font size of the id below each marker
constexpr double kLabelCharWidth = 0.6;  // of the font size, for sans-serif digits and letters
constexpr double kSlotGap = 4;
constexpr double kFooterHeight = 10;

// Millimetres with at most four decimals, independent of the locale.
std::string Mm(double value) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.setf(std::ios::fixed);
  out.precision(4);
  out << (std::abs(value) < 5e-5 ? 0.0 : value);
  std::string text = out.str();
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

std::string Square(double x, double y, double w, double h) {
  return "M" + Mm(x) + " " + Mm(y) + "h" + Mm(w) + "v" + Mm(h) + "h" + Mm(-w) + "z";
}

// The dark parts as one path under the nonzero rule: the black square turning clockwise, the
// code area against it (a hole), the dark code cells clockwise again, merged into runs along
// each row so that no seams show between them.
std::string MarkerPath(int id, double x, double y, double side) {
  const double cell = side / kMarkerCells;
  const double code = x + kFrameCells * cell;
  const double codeTop = y + kFrameCells * cell;
  const double codeSide = kCodeCells * cell;
  std::string d = Square(x, y, side, side);
  d += "M" + Mm(code) + " " + Mm(codeTop) + "v" + Mm(codeSide) + "h" + Mm(codeSide) + "v" +
       Mm(-codeSide) + "z";
  for (int row = 0; row < kCodeCells; ++row) {
    for (int col = 0; col < kCodeCells;) {
      if (!render::CodeCellDark(id, row, col)) {
        ++col;
        continue;
      }
      int end = col;
      while (end < kCodeCells && render::CodeCellDark(id, row, end)) ++end;
      d += Square(code + col * cell, codeTop + row * cell, (end - col) * cell, cell);
      col = end;
    }
  }
  return "<path fill=\"#000\" fill-rule=\"nonzero\" d=\"" + d + "\"/>\n";
}

// Two short strokes at each corner of the printed square, pointing away from it.
std::string CutMarks(double x, double y, double printed) {
  std::string marks;
  for (int corner = 0; corner < 4; ++corner) {
    const double cx = corner % 2 == 0 ? x : x + printed;
    const double cy = corner < 2 ? y : y + printed;
    const double sx = corner % 2 == 0 ? -1 : 1;
    const double sy = corner < 2 ? -1 : 1;
    auto line = [&](double x1, double y1, double x2, double y2) {
      marks += "<line x1=\"" + Mm(x1) + "\" y1=\"" + Mm(y1) + "\" x2=\"" + Mm(x2) + "\" y2=\"" +
               Mm(y2) + "\"/>\n";
    };
    line(cx + sx * kCutGap, cy, cx + sx * (kCutGap + kCutLength), cy);
    line(cx, cy + sy * kCutGap, cx, cy + sy * (kCutGap + kCutLength));
  }
  return "<g stroke=\"#000\" stroke-width=\"0.2\">\n" + marks + "</g>\n";
}

std::string Text(double x, double y, double size, const std::string& anchor,
                 const std::string& text) {
  return "<text x=\"" + Mm(x) + "\" y=\"" + Mm(y) + "\" font-family=\"sans-serif\" font-size=\"" +
         Mm(size) + "\" text-anchor=\"" + anchor + "\">" + text + "</text>\n";
}

std::string Page(const std::vector<int>& ids, const SheetOptions& options, int columns,
                 double slotWidth, double slotHeight, int page, int pages) {
  const Paper& paper = options.paper;
  const double side = options.blackSide;
  const double margin = options.marginCells * side / kMarkerCells;
  const double printed = side + 2 * margin;
  const double reach = kCutGap + kCutLength;
  const double left = (paper.width - columns * slotWidth) / 2;
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
      Mm(paper.width) + "mm\" height=\"" + Mm(paper.height) + "mm\" viewBox=\"0 0 " +
      Mm(paper.width) + " " + Mm(paper.height) +
      "\">\n"
      "<title>pemko markers, page " +
      std::to_string(page) + " of " + std::to_string(pages) +
      "</title>\n"
      "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
  for (size_t i = 0; i < ids.size(); ++i) {
    const double slotX = left + static_cast<double>(i % columns) * slotWidth;
    const double slotY = kPageMargin + static_cast<double>(i / columns) * slotHeight;
    const double x = slotX + kSlotGap / 2 + reach;
    const double y = slotY + kSlotGap / 2 + reach;
    svg += "<g id=\"marker-" + std::to_string(ids[i]) + "\">\n";
    svg += "<rect x=\"" + Mm(x) + "\" y=\"" + Mm(y) + "\" width=\"" + Mm(printed) + "\" height=\"" +
           Mm(printed) + "\" fill=\"#fff\"/>\n";
    svg += MarkerPath(ids[i], x + margin, y + margin, side);
    svg += CutMarks(x, y, printed);
    // The id goes below the square between the cut marks of its corners, on the part that is
    // cut off; smaller where the square is too narrow for it.
    const std::string label = "id " + std::to_string(ids[i]) + " - " + Mm(side) + " mm";
    const double size =
        std::min(kLabelSize, 0.8 * printed / (kLabelCharWidth * static_cast<double>(label.size())));
    svg += Text(x + printed / 2, y + printed + kCutGap + size, size, "middle", label);
    svg += "</g>\n";
  }
  svg += Text(kPageMargin, paper.height - kPageMargin - 3.5, 3, "start",
              "pemko markers, black square side " + Mm(side) +
                  " mm. Print at 100 % (no fitting to the page) on matte paper.");
  svg += Text(kPageMargin, paper.height - kPageMargin + 0.5, 3, "start",
              "Measure the printed black square: pose translations are in fifths of it. Cut at "
              "the marks, keeping the white margin.");
  svg += "</svg>\n";
  return svg;
}

}  // namespace

std::optional<Paper> PaperByName(const std::string& name) {
  if (name == "a4") return Paper{"a4", 210, 297};
  if (name == "a3") return Paper{"a3", 297, 420};
  if (name == "letter") return Paper{"letter", 215.9, 279.4};
  return std::nullopt;
}

std::vector<std::string> SheetPages(const std::vector<int>& ids, const SheetOptions& options) {
  const double side = options.blackSide;
  const double printed = side + 2 * options.marginCells * side / kMarkerCells;
  const double reach = kCutGap + kCutLength;
  const double slotWidth = printed + 2 * reach + kSlotGap;
  const double slotHeight = printed + 2 * reach + kSlotGap;
  // The last column and row need no gap after them.
  const int columns =
      static_cast<int>((options.paper.width - 2 * kPageMargin + kSlotGap) / slotWidth);
  const int rows = static_cast<int>(
      (options.paper.height - 2 * kPageMargin - kFooterHeight + kSlotGap) / slotHeight);
  if (columns < 1 || rows < 1) return {};
  const size_t perPage = static_cast<size_t>(columns) * rows;
  const int pages = static_cast<int>((ids.size() + perPage - 1) / perPage);
  std::vector<std::string> result;
  for (size_t first = 0; first < ids.size(); first += perPage) {
    const std::vector<int> onPage(ids.begin() + first,
                                  ids.begin() + std::min(ids.size(), first + perPage));
    result.push_back(Page(onPage, options, std::min(columns, static_cast<int>(onPage.size())),
                          slotWidth, slotHeight, static_cast<int>(result.size()) + 1, pages));
  }
  return result;
}

}  // namespace pemko::tools
