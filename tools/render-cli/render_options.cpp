/*
 * Binds the command line to a RenderOptions through CLI11. Parsing writes straight into the fields
 * of o, so o has to outlive the parse. The checks here look at one value at a time; rules that tie
 * two values together, such as --side-min against --side-max, are left to BuildScenes, and the
 * texts of --hide-edge and --hide-corner are parsed in ApplyHiding. Defaults are the fields'
 * initial values, which capture_default_str copies into the help text.
 */
#include "render-cli/render_options.h"

#include "common/cli.h"
#include "common/output_folder.h"

namespace pemko::tools {

void AddRenderOptions(CLI::App& app, RenderOptions& o) {
  app.add_option("-o,--out", o.out, kOutputFolderHelp)->required();
  // CameraFor and CalibratedCamera ask the app by option name whether the size was given, and
  // CameraFor does the same for --fov, so a rename has to reach them too. CameraFor also repeats
  // these limits for a camera read from a scene file.
  app.add_option("--width", o.width, "Frame width")
      ->check(WholeNumberIn(16, 8192))
      ->capture_default_str();
  app.add_option("--height", o.height, "Frame height")
      ->check(WholeNumberIn(16, 8192))
      ->capture_default_str();
  // The default 0.86 at a width of 640 is a focal length of 550.4 pixels.
  app.add_option("--fov", o.fov, "Focal length in frame widths")
      ->check(NumberIn(0.05, 20))
      ->capture_default_str();
  app.add_option("--calibration", o.calibration,
                 "Render through the camera of this OpenCV calibration file (camera_matrix, "
                 "distortion_coefficients, and its image size unless --width and --height "
                 "say the same), lens distortion included; the truth stays exact");

  app.add_option("--scene", o.scene, "JSON scene file (markers per frame); else random poses")
      ->check(CLI::ExistingFile);
  // ChosenIds cuts a list of the ids 0 to 7 to this length, so the upper limit must not pass the
  // number of ids.
  app.add_option("--count", o.count, "Random placement: number of markers")
      ->check(WholeNumberIn(1, 8))
      ->capture_default_str();
  // A list given here replaces --count: ChosenIds returns it as it stands, repeated ids included.
  app.add_option("--ids", o.ids, "Random placement: these ids (default: seeded choice)")
      ->check(WholeNumberIn(0, 7))
      ->delimiter(',');
  // The upper limit is 2^32 - 1, the largest value the 32-bit field holds.
  app.add_option("--seed", o.seed, "Seed of poses, clutter and noise")
      ->check(WholeNumberIn(0, 4294967295))
      ->capture_default_str();
  app.add_option("--frames", o.frames,
                 "Random placement: frames; above 1 the markers move along smooth paths")
      ->check(WholeNumberIn(1, 100000))
      ->capture_default_str();
  app.add_option("--side-min", o.sideMin, "Smallest marker side, pixels")
      ->check(NumberIn(1, 8192))
      ->capture_default_str();
  app.add_option("--side-max", o.sideMax, "Largest marker side, pixels")
      ->check(NumberIn(1, 8192))
      ->capture_default_str();
  app.add_option("--tilt-min", o.tiltMin,
                 "Smallest tilt, degrees (one random frame; sequences start at 0)")
      ->check(NumberIn(0, 80))
      ->capture_default_str();
  app.add_option("--tilt-max", o.tiltMax, "Largest tilt, degrees")
      ->check(NumberIn(0, 80))
      ->capture_default_str();

  auto* photo = app.add_option("--background", o.background, "Background photograph")
                    ->check(CLI::ExistingFile);
  auto* grey = app.add_option("--grey", o.grey, "Plain grey background level")
                   ->check(NumberIn(0, 255))
                   ->capture_default_str();
  auto* clutter = app.add_flag("--clutter", o.clutter, "Seeded smooth clutter background");
  // The default grey level does not count as given, so --clutter or --background alone is
  // accepted; two of the three on one command line are refused.
  photo->excludes(grey)->excludes(clutter);
  grey->excludes(clutter);

  app.add_option("--blur", o.blur, "Gaussian blur sigma, pixels")->check(NumberIn(0, 25));
  app.add_option("--noise", o.noise, "Gaussian noise sigma, grey levels")
      ->check(NumberIn(0, 255));
  app.add_option("--gradient", o.gradient, "Brightness ramp: gain from 1 - s to 1 + s")
      ->check(NumberIn(0, 1));
  app.add_option("--gradient-angle", o.gradientAngle, "Direction of the ramp, degrees")
      ->check(NumberIn(-360, 360));
  app.add_option("--hide-edge", o.hideEdges,
                 "Hide part of an edge: ID,EDGE,FRACTION (edge k from corner k to k + 1)");
  app.add_option("--hide-corner", o.hideCorners, "Hide a corner: ID,CORNER,FRACTION");
  // An argument such as 4,9 is split at the comma. The vector ends up empty or with two entries,
  // which ApplyHiding relies on when it reads the second.
  app.add_option("--hide-frames", o.hideFrames, "Frames with the hidden parts: FIRST,LAST")
      ->check(WholeNumberIn(0, 100000))
      ->delimiter(',')
      ->expected(2);

  app.add_option("--ink", o.ink, "Grey level of the black print")
      ->check(NumberIn(0, 255))
      ->capture_default_str();
  app.add_option("--paper", o.paper, "Grey level of the white paper")
      ->check(NumberIn(0, 255))
      ->capture_default_str();
  app.add_option("--margin", o.margin, "White margin, cells")
      ->check(WholeNumberIn(0, 8))
      ->capture_default_str();

  app.add_option("--prefix", o.prefix, "File name prefix of the frames")->capture_default_str();
  app.add_flag("--no-png", o.noPng, "Write no PNG frames");
  app.add_option("--video", o.video, "Also write a video of this name (.avi: MJPG; .mp4, .m4v, .mov: mp4v; .mkv: lossless FFV1)");
  app.add_option("--fps", o.fps, "Video frame rate")
      ->check(NumberIn(0.1, 1000))
      ->capture_default_str();
}

}  // namespace pemko::tools
