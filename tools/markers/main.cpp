// pemko-markers: the eight markers as PNG pictures and as SVG print sheets.
#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "common/output_folder.h"
#include "common/stop_signals.h"
#include "common/cli.h"
#include "markers/svg_sheet.h"
#include "render/marker_image.h"
#include "render/marker_layout.h"

namespace {

using pemko::tools::Fail;

const char kTool[] = "pemko-markers";
constexpr int kMaxPngSide = 8192;

struct Options {
  std::string out;
  // Empty means all markers; main fills the list after parsing.
  std::vector<int> ids;
  // With a margin of 2 cells the picture is 9 + 4 = 13 cells wide, so 390 gives 30 whole pixels a
  // cell.
  int pngSide = 390;
  int marginCells = pemko::render::kDefaultMarginCells;
  double blackSideMm = 50;
  std::string paper = "a4";
  bool noPng = false;
  bool noSvg = false;
};

// Drops repeats and keeps the order of first mention: 3,1,3 becomes 3,1. A repeated id would
// otherwise produce two outputs with the same PNG name and take two places on the print sheet.
std::vector<int> Unique(const std::vector<int>& ids) {
  std::vector<int> unique;
  for (int id : ids) {
    if (std::find(unique.begin(), unique.end(), id) == unique.end()) unique.push_back(id);
  }
  return unique;
}

// Everything is made in memory first, so that a bad option or a page that cannot be laid out
// writes nothing.
struct Output {
  std::string name;
  std::string bytes;
};

}  // namespace

int main(int argc, char** argv) {
  // Installed before any work, so that the write loop below can poll for a stop request.
  pemko::tools::CatchStopSignals();
  Options options;
  CLI::App app("Writes the pemko markers as PNG pictures and SVG print sheets.", kTool);
  app.add_option("-o,--out", options.out, pemko::tools::kOutputFolderHelp)->required();
  app.add_option("--ids", options.ids, "Marker ids to write (default: all, 0-7)")
      ->check(pemko::tools::WholeNumberIn(0, pemko::render::kMarkerIds - 1))
      ->delimiter(',');
  // Its smallest value depends on --margin: checked once both are known.
  app.add_option("--png-side", options.pngSide,
                 "Side of each PNG in pixels, white margin included; crisp when a multiple of "
                 "9 + 2 x margin")
      ->check(pemko::tools::WholeNumberIn(0, kMaxPngSide)
                  .description("9 + 2 x margin to " + std::to_string(kMaxPngSide)))
      ->capture_default_str();
  app.add_option("--margin", options.marginCells, "White margin around the black square, cells")
      ->check(pemko::tools::WholeNumberIn(1, 8))
      ->capture_default_str();
  app.add_option("--mm", options.blackSideMm, "Printed side of the black square, millimetres")
      ->check(pemko::tools::NumberIn(1, 1000))
      ->capture_default_str();
  app.add_option("--paper", options.paper, "Paper of the print sheet")
      ->check(CLI::IsMember({"a4", "a3", "letter"}))
      ->capture_default_str();
  app.add_flag("--no-png", options.noPng, "Write no PNG pictures");
  app.add_flag("--no-svg", options.noSvg, "Write no print sheet");
  // A value here means that the run ends now, with that value as the exit status.
  if (const auto exit = pemko::tools::ParseCommandLine(app, argc, argv)) return *exit;

  std::vector<int> ids = Unique(options.ids);
  if (ids.empty()) {
    for (int id = 0; id < pemko::render::kMarkerIds; ++id) ids.push_back(id);
  }
  // Side of the whole picture in cells, with the margin counted on both sides: a margin of 1 gives
  // 11 cells, a margin of 8 gives 25.
  const int cells = pemko::render::kMarkerCells + 2 * options.marginCells;
  // Below this a cell would get less than one pixel. The parser could only check against 0 and
  // kMaxPngSide, because the margin may follow --png-side on the command line.
  if (options.pngSide < cells) {
    std::cerr << kTool << ": --png-side: '" << options.pngSide
              << "' is out of range: give a whole number from " << cells << " (9 + 2 x margin) to "
              << kMaxPngSide << " (see --help)\n";
    return 2;
  }

  std::vector<Output> outputs;
  if (!options.noPng) {
    for (int id : ids) {
      std::vector<uchar> png;
      cv::imencode(".png",
                   pemko::render::MarkerImageOfSide(id, options.pngSide, options.marginCells), png);
      outputs.push_back(
          {"marker-" + std::to_string(id) + ".png", std::string(png.begin(), png.end())});
    }
  }
  if (!options.noSvg) {
    pemko::tools::SheetOptions sheet;
    sheet.blackSide = options.blackSideMm;
    sheet.marginCells = options.marginCells;
    // Dereferenced without a check because the --paper option accepts only the three names that
    // PaperByName knows. A new paper size must be added in both places.
    sheet.paper = *pemko::tools::PaperByName(options.paper);
    const std::vector<std::string> pages = pemko::tools::SheetPages(ids, sheet);
    // `ids` is not empty at this point, so having no pages can only mean that the marker does not
    // fit.
    if (pages.empty()) {
      // A stream prints 50 as "50", where std::to_string would give "50.000000".
      std::ostringstream side;
      side << options.blackSideMm;
      return Fail(kTool, "a marker of " + side.str() + " mm does not fit on a page of " +
                             options.paper + " paper");
    }
    for (size_t i = 0; i < pages.size(); ++i) {
      // Sheets are numbered from 1, matching the page number in each sheet's title.
      outputs.push_back({"sheet-" + std::to_string(i + 1) + ".svg", pages[i]});
    }
  }

  std::string error;
  pemko::tools::OutputFolder out(kTool);
  if (!out.Create(options.out, error)) return Fail(kTool, error);
  for (const Output& output : outputs) {
    // Asked before each file, so a stop request leaves main before Commit is reached.
    if (pemko::tools::StopRequested()) return Fail(kTool, "stopped by a signal; nothing written");
    if (!out.Write(output.name, output.bytes, error)) return Fail(kTool, error);
  }
  return out.Commit(error) ? 0 : Fail(kTool, error);
}
