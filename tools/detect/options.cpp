/*
 * Declares the options on a CLI11 app and checks what only shows when their values are compared.
 * AddOptions ties the options to the caller's Options object, which the parser fills later, so
 * that object must outlive the parse. ValidateOptions belongs after the parse: it looks at the
 * input source, the two planes and the two tracking thresholds. Its message goes back to the
 * caller, which prints it.
 */
#include "detect/options.h"

#include <cstdint>

#include "common/cli.h"

namespace pemko::detect {

namespace {

// A raw string: line breaks and quotes reach the help as typed. It describes the JSON keys, the
// handling of output files and the exit statuses that other files implement, so a change there
// needs one here.
constexpr const char* kFooter = R"(
Output: JSON Lines, one object a line. The first line is a header with the settings; then one
line per frame with its index, its file (or video file and frame position, or camera and
position), its size, the detection time in ms, whether it was tracked, the markers (id, state
0 decoded / 1 kept / 2 updated by tracking, the four corners in pixels, the Rodrigues rotation
vector, the translation vector in model units where the marker side is 5 (and tvec_m in metres with --marker-length),
and the column-major
4x4 model-view matrix in OpenCV camera axes), and, on the first frame of each new size, the
column-major OpenGL projection matrix.

A JPEG cut short is processed (its missing part is grey) with a warning on stderr,
"truncated": true in its line and a count in the summary.

Output files (--output, --overlay-video) are written under temporary names beside them and
renamed over them when the run ends; a character device (/dev/null), a FIFO or - (stdout) is
written to as it stands, and a symbolic link is followed to its target. The --overlay folder is
gathered under a hidden name and put in place at the end: a missing folder, or an earlier
overlay folder that pemko-detect made with nothing added (listed in its stamp .pemko-output), is
replaced; into an existing empty folder, or one that holds only an earlier overlay of
pemko-detect, the files are moved and the folder stays; any other folder, and the current
folder or one above it, is refused. After a failure nothing of any output is left. No output may be one of
the inputs, and the overlay folder may not hold an input. Ctrl-C, kill or a closed terminal
(SIGINT, SIGTERM, SIGHUP; or q or Esc in the --show window) ends a run early; the frames
processed until then are written as usual.

Exit status: 0 when at least one frame was processed (files of a folder that are no images
are reported on stderr and skipped); 1 when an input cannot be read (a missing or unreadable
file, a file that is neither image nor video, a camera that does not open), an output cannot be
written (a full disk included), or no frame was processed; 2 for a bad command line (a number
outside its range, NaN and infinities included), a calibration file that cannot be read or
lacks its matrices, or frames of another size than the calibration's.)";

}  // namespace

// `options` must still hold its defaults here: capture_default_str copies the current values into
// the help, and an option that is not given leaves its field as it is.
void AddOptions(CLI::App& app, Options& options) {
  app.description(
      "Finds pemko markers in images, folders of images, videos or a camera and writes what it "
      "finds as JSON Lines.");
  app.add_option("inputs", options.inputs, "Image files, folders of images or video files");
  // The field stays unset without the option, so camera 0 can be told from no camera at all.
  app.add_option("--camera", options.camera, "Read camera N instead of files")
      ->check(tools::WholeNumberIn(0, 1000));
  // UsesSegments takes any text but "segments" as approx, so this check is what keeps a misspelt
  // path from silently choosing the other quad finder.
  app.add_option("--path", options.path,
                 "Quad finder: approx (polygon approximation) or segments (finds markers with a "
                 "partly hidden edge or corner)")
      ->check(CLI::IsMember({"approx", "segments"}))
      ->capture_default_str();
  // The ! makes --no-track count as -1, so --track gives 1 and true, --no-track gives -1 and
  // false. With neither the callback does not run, and `track` stays unset for the input kind to
  // decide.
  app.add_flag_function(
      "--track,!--no-track", [&options](std::int64_t count) { options.track = count > 0; },
      "Carry markers over from the previous frame (default: on for videos and cameras, "
      "off for images). Tracking starts afresh with every video, camera and folder; "
      "image files named one after the other make one sequence");
  app.add_option("--fov", options.fov, "Focal length in image widths")
      ->check(tools::NumberIn(0.05, 20))
      ->capture_default_str();
  app.add_option("--calibration", options.calibrationFile,
                 "The camera's calibration, as OpenCV's calibration tools write it (YAML or XML "
                 "with camera_matrix, distortion_coefficients and image_width, image_height); "
                 "used instead of --fov");
  // The default of 0 lies outside the range, so it can only mean that the option was not given;
  // MarkerJson then leaves out tvec_m.
  app.add_option("--marker-length", options.markerLength,
                 "Side of the printed black square in metres: each marker's translation is "
                 "also written in metres (tvec_m)")
      ->check(tools::NumberIn(1e-6, 1e3));
  app.add_flag("--refine-corners", options.refineCorners,
               "Refine the corners to sub-pixel accuracy on the grey frame before the pose");
  // The upper bound is the whole reference frame, 921600 pixels. The default of 400 is a square of
  // 20 x 20 in it.
  app.add_option("--min-area", options.minQuadArea,
                 "Smallest quad area for a 1280x720 frame, scaled with the pixel count")
      ->check(tools::NumberIn(1, 1280 * 720))
      ->capture_default_str();
  app.add_option("--min-edge", options.minQuadEdgeLength,
                 "Shortest quad edge for a 1280x720 frame, scaled with the pixel count")
      ->check(tools::NumberIn(1, 1280))
      ->capture_default_str();
  // With the defaults and a marker side of 100 pixels, an average corner move below 3 pixels keeps
  // the marker, one from there to below 20 pixels can update it, and a longer one has the quad
  // read afresh.
  app.add_option("--keep", options.keepThreshold,
                 "Tracking: a marker whose corners moved by less than this fraction of its side "
                 "(on average) is kept as it was")
      ->check(tools::NumberIn(0, 1))
      ->capture_default_str();
  // The range is the same as that of --keep, so the parser lets --keep 0.5 --update 0.2 through;
  // ValidateOptions refuses the pair.
  app.add_option("--update", options.updateThreshold,
                 "Tracking: below this fraction (above --keep) a quad that still shows the marker's "
                 "code gives it the new corners and pose; beyond it, the quad is read afresh")
      ->check(tools::NumberIn(0, 1))
      ->capture_default_str();
  // The range starts above 0 because a perspective projection with its near plane at 0 gives every
  // depth the same value.
  app.add_option("--znear", options.zNear, "Near plane of the projection matrix, model units")
      ->check(tools::NumberIn(1e-3, 1e6))
      ->capture_default_str();
  app.add_option("--zfar", options.zFar, "Far plane of the projection matrix, model units")
      ->check(tools::NumberIn(1e-3, 1e6))
      ->capture_default_str();
  app.add_option("-o,--output", options.output, "Write the JSON Lines here instead of stdout");
  app.add_option("--overlay", options.overlayFolder,
                 "Write every frame with its markers drawn as a PNG into this folder");
  app.add_option("--overlay-video", options.overlayVideo,
                 "Write the frames with their markers drawn as a video (.avi: MJPG, .mp4: mp4v, "
                 ".mkv: lossless FFV1)");
  app.add_option("--fps", options.overlayFps,
                 "Frame rate of the overlay video when the input has none")
      ->check(tools::NumberIn(0.1, 1000))
      ->capture_default_str();
  app.add_flag("--show", options.show,
               "Show the frames with their markers in a window (q or Esc stops); ignored "
               "without a display");
  // The default of -1 means no limit, as the run compares the count only when the value is above
  // 0. The upper bound still fits a 32-bit long.
  app.add_option("-n,--max-frames", options.maxFrames, "Stop after this many frames")
      ->check(tools::WholeNumberIn(1, 1'000'000'000));
  app.add_flag("-q,--quiet", options.quiet, "No progress bar and no summary on stderr");
  app.footer(kFooter);
}

// Returns the first conflict only, without the tool's name: main adds that and the hint at --help,
// then exits with 2.
std::string ValidateOptions(const Options& options) {
  // With the next check this leaves exactly one source. CollectInputs stops at the camera when
  // there is one, so files named beside it would be ignored without a word.
  if (options.camera && !options.inputs.empty()) return "give either input files or --camera";
  if (!options.camera && options.inputs.empty()) return "no input: give files or --camera N";
  // Equal planes are refused too, as the projection divides by their difference. Both are floats,
  // so 1000 and 1000.00001 count as equal. A default takes part as well: --zfar 0.5 alone fails
  // against the near plane at 1.
  if (options.zFar <= options.zNear) return "--zfar must be greater than --znear";
  // At or above --update, --keep leaves nothing to update: a marker keeps last frame's corners
  // however far it moved, and a nearby quad that is not its own can carry it while its own quad
  // is read again, so that it is reported twice.
  if (options.keepThreshold >= options.updateThreshold) {
    // One option can be enough to get here: --keep 0.3 alone fails against the default --update of
    // 0.2.
    return "--keep must be less than --update";
  }
  return {};
}

}  // namespace pemko::detect
