"""Detection through the Python module: against the renderer's truth and the C++ API."""
import cv2
import numpy as np
import pytest

import pemko


def by_id(detections):
    return {d.id: d for d in detections}


def rotation_angle(a, b):
    """Radians between two rotations given as Rodrigues vectors."""
    ra, _ = cv2.Rodrigues(np.asarray(a, np.float64))
    rb, _ = cv2.Rodrigues(np.asarray(b, np.float64))
    difference, _ = cv2.Rodrigues(ra.T @ rb)
    return float(np.linalg.norm(difference))


def test_version_is_the_projects():
    major, minor, patch = (int(part) for part in pemko.__version__.split("."))
    assert (major, minor, patch) >= (0, 1, 0)


def test_finds_the_rendered_markers_on_their_true_corners_and_poses(frame, truth):
    found = by_id(pemko.MarkerDetector().detect(frame))
    assert sorted(found) == sorted(t["id"] for t in truth)
    for marker in truth:
        d = found[marker["id"]]
        assert d.corners.shape == (4, 2) and d.corners.dtype == np.float32
        np.testing.assert_allclose(d.corners, marker["corners"], atol=1.0)
        assert rotation_angle(d.rvec, marker["rvec"]) < 0.03
        assert np.linalg.norm(d.tvec - marker["tvec"]) < 0.03 * np.linalg.norm(marker["tvec"])
        assert d.state == pemko.TrackingState.DECODED
        assert d.reprojection_error < 0.5


def test_gives_exactly_what_the_cxx_api_gives(frame, cxx_detections):
    detections = pemko.MarkerDetector().detect(frame)
    assert [d.id for d in detections] == [c["id"] for c in cxx_detections]
    for d, c in zip(detections, cxx_detections):
        np.testing.assert_array_equal(d.corners, np.array(c["corners"], np.float32))
        np.testing.assert_array_equal(d.rvec, c["rvec"])
        np.testing.assert_array_equal(d.tvec, c["tvec"])
        np.testing.assert_array_equal(d.model_view.T.ravel(), c["model_view"])
        assert d.reprojection_error == c["reprojection_error"]
        assert int(d.state.value) == c["state"]
        np.testing.assert_array_equal(d.alternative_rvec, c["alternative_rvec"])
        np.testing.assert_array_equal(d.alternative_tvec, c["alternative_tvec"])
        assert d.alternative_reprojection_error == c["alternative_reprojection_error"]


def test_model_view_is_the_pose_in_opengl_axes(frame):
    flip = np.diag([1.0, -1.0, -1.0])  # OpenCV's y down and z forward turned round
    for d in pemko.MarkerDetector().detect(frame):
        rotation, _ = cv2.Rodrigues(d.rvec)
        np.testing.assert_allclose(d.model_view[:3, :3], flip @ rotation, atol=1e-6)
        np.testing.assert_allclose(d.model_view[:3, 3], flip @ d.tvec, atol=1e-5)
        np.testing.assert_array_equal(d.model_view[3], [0, 0, 0, 1])


def test_projection_times_model_view_draws_the_corners(frame):
    detector = pemko.MarkerDetector()
    height, width = frame.shape[:2]
    for d in detector.detect(frame):
        projection = detector.projection(0.1, 1000.0)
        h = 2.5
        for k, model in enumerate([(-h, -h), (-h, h), (h, h), (h, -h)]):
            clip = projection @ d.model_view @ np.array([model[0], model[1], 0.0, 1.0])
            ndc = clip[:2] / clip[3]
            pixel = [(ndc[0] + 1) / 2 * width - 0.5, (1 - ndc[1]) / 2 * height - 0.5]
            np.testing.assert_allclose(pixel, d.corners[k], atol=0.5)


def grey_of(frame):
    grey = cv2.cvtColor(frame, cv2.COLOR_BGR2GRAY)
    return grey, cv2.cvtColor(grey, cv2.COLOR_GRAY2BGR)


def inside_larger(image):
    larger = np.zeros((image.shape[0] + 9, image.shape[1] + 21) + image.shape[2:], np.uint8)
    larger[4:4 + image.shape[0], 7:7 + image.shape[1]] = image
    view = larger[4:4 + image.shape[0], 7:7 + image.shape[1]]
    assert not view.flags.c_contiguous
    return view


FRAME_KINDS = {
    "bgr": lambda grey, bgr: bgr,
    "grey": lambda grey, bgr: grey,
    "bgra": lambda grey, bgr: cv2.cvtColor(bgr, cv2.COLOR_BGR2BGRA),
    "grey_view_of_larger": lambda grey, bgr: inside_larger(grey),
    "bgr_view_of_larger": lambda grey, bgr: inside_larger(bgr),
    "fortran_order": lambda grey, bgr: np.asfortranarray(bgr),
    "every_other_channel": lambda grey, bgr: np.repeat(bgr, 2, axis=2)[:, :, ::2],
}


@pytest.mark.parametrize("kind", sorted(FRAME_KINDS))
def test_every_frame_layout_gives_what_the_bgr_frame_gives(frame, kind):
    grey, bgr = grey_of(frame)
    expected = pemko.MarkerDetector().detect(bgr)
    assert len(expected) == 3
    got = pemko.MarkerDetector().detect(FRAME_KINDS[kind](grey, bgr))
    assert [d.id for d in got] == [d.id for d in expected]
    for a, b in zip(got, expected):
        np.testing.assert_array_equal(a.corners, b.corners)
        np.testing.assert_array_equal(a.rvec, b.rvec)
        np.testing.assert_array_equal(a.tvec, b.tvec)


BAD_FRAMES = {
    "float32": np.zeros((48, 64, 3), np.float32),
    "uint16": np.zeros((48, 64), np.uint16),
    "int8": np.zeros((48, 64, 3), np.int8),
    "bool": np.zeros((48, 64), bool),
    "two_channels": np.zeros((48, 64, 2), np.uint8),
    "five_channels": np.zeros((48, 64, 5), np.uint8),
    "one_dimension": np.zeros(64, np.uint8),
    "four_dimensions": np.zeros((2, 48, 64, 3), np.uint8),
    "no_rows": np.zeros((0, 64, 3), np.uint8),
    "no_columns": np.zeros((48, 0), np.uint8),
}


@pytest.mark.parametrize("name", sorted(BAD_FRAMES))
def test_bad_frames_raise_value_error_and_leave_the_detector_usable(frame, name):
    detector = pemko.MarkerDetector()
    with pytest.raises(ValueError, match="pemko"):
        detector.detect(BAD_FRAMES[name])
    assert len(detector.detect(frame)) == 3


@pytest.mark.parametrize("not_an_array", [None, [[0, 1], [2, 3]], "frame.png"])
def test_what_is_not_an_array_raises_type_error(not_an_array):
    with pytest.raises(TypeError):
        pemko.MarkerDetector().detect(not_an_array)


def test_defaults_are_the_cxx_apis(cxx_defaults):
    detector = pemko.MarkerDetector()
    for name, value in cxx_defaults.items():
        got = getattr(detector, name)
        assert (int(got.value) if hasattr(got, "value") else got) == value, name


def test_keywords_set_the_options(frame):
    default = pemko.MarkerDetector()
    in_metres = pemko.MarkerDetector(marker_side=0.08)
    scale = 0.08 / 5
    for a, b in zip(default.detect(frame), in_metres.detect(frame)):
        np.testing.assert_allclose(b.tvec, a.tvec * scale, rtol=1e-12)
        np.testing.assert_array_equal(b.rvec, a.rvec)
    tracker = pemko.MarkerDetector(tracking=True, keep_threshold=0.05, update_threshold=0.3,
                                   path=pemko.QuadPath.SEGMENTS, min_marker_side=12,
                                   focal_length_in_widths=0.9)
    assert (tracker.tracking, tracker.keep_threshold, tracker.update_threshold) == (True, 0.05, 0.3)
    assert (tracker.path, tracker.min_marker_side) == (pemko.QuadPath.SEGMENTS, 12)
    assert tracker.focal_length_in_widths == 0.9
    tracker.detect(frame)
    assert {d.state for d in tracker.detect(frame)} == {pemko.TrackingState.KEPT}
    with pytest.raises(TypeError):
        pemko.MarkerDetector(min_side=10)


def test_a_calibration_is_taken_and_scaled_with_the_frame(frame):
    # The camera of the rendered frame written as a calibration for frames twice as large: at
    # half that size the detector sees the camera the frame was rendered with.
    f = 0.86 * 1280
    doubled = np.array([[2 * f, 0, 2 * 640 + 0.5], [0, 2 * f, 2 * 360 + 0.5], [0, 0, 1]])
    calibrated = pemko.MarkerDetector(camera_matrix=doubled, distortion_coeffs=[0, 0, 0, 0],
                                      calibrated_size=(2560, 1440))
    assert calibrated.calibrated_size == (2560, 1440)
    for a, b in zip(calibrated.detect(frame), pemko.MarkerDetector().detect(frame)):
        np.testing.assert_allclose(a.tvec, b.tvec, rtol=1e-4)
    with pytest.raises(ValueError, match="calibrated_size"):
        pemko.MarkerDetector(camera_matrix=doubled)
    with pytest.raises(ValueError, match="pemko"):
        pemko.MarkerDetector(camera_matrix=doubled, distortion_coeffs=[0.1, 0.2, 0.3],
                             calibrated_size=(2560, 1440))


@pytest.mark.parametrize("keyword, value", [("focal_length_in_widths", 0.0),
                                            ("focal_length_in_widths", float("nan")),
                                            ("marker_side", -0.05),
                                            ("min_marker_side", float("inf"))])
def test_options_out_of_range_raise_value_error(keyword, value):
    with pytest.raises(ValueError, match="pemko"):
        pemko.MarkerDetector(**{keyword: value})


def test_the_earlier_pose_rule_leaves_no_alternative(frame):
    detector = pemko.MarkerDetector(pose_selection=pemko.PoseSelection.UPRIGHT_JITTER)
    assert detector.pose_selection == pemko.PoseSelection.UPRIGHT_JITTER
    for d in detector.detect(frame):
        assert np.isnan(d.alternative_reprojection_error)


def test_draw_marks_the_frame_in_place(frame):
    detector = pemko.MarkerDetector()
    detections = detector.detect(frame)
    for image in (frame.copy(), cv2.cvtColor(frame, cv2.COLOR_BGR2GRAY),
                  inside_larger(frame)):
        before = image.copy()
        detector.draw(image, detections)
        assert (image != before).any()
    with pytest.raises(ValueError, match="read-only"):
        detector.draw(frame, detections)
    with pytest.raises(ValueError, match="side by side"):
        detector.draw(np.asfortranarray(frame.copy()), detections)


def test_projection_follows_the_last_frame_size(frame):
    detector = pemko.MarkerDetector()
    assert detector.frame_size is None
    assert not detector.projection(1, 100).any()
    detector.detect(frame)
    assert detector.frame_size == (1280, 720)
    p = detector.projection(1, 100)
    assert p.shape == (4, 4)
    assert p[0, 0] == pytest.approx(2 * 0.86, rel=1e-6)
    assert p[1, 1] == pytest.approx(2 * 0.86 * 1280 / 720, rel=1e-6)
    assert p[3, 2] == -1
    assert p[2, 2] == pytest.approx(-101 / 99)


@pytest.mark.parametrize("marker_id", range(8))
def test_marker_image_is_read_back_as_its_id(marker_id):
    picture = pemko.marker_image(marker_id, 208)
    assert picture.shape == (208, 208) and picture.dtype == np.uint8
    frame = np.full((480, 640), 200, np.uint8)
    frame[100:308, 200:408] = picture
    assert [d.id for d in pemko.MarkerDetector().detect(frame)] == [marker_id]


@pytest.mark.parametrize("marker_id, side, margin", [(-1, 100, 2), (8, 100, 2), (0, 12, 2),
                                                     (0, 8, 0), (0, 40000, 2), (0, 100, -1)])
def test_marker_image_refuses_bad_ids_sides_and_margins(marker_id, side, margin):
    with pytest.raises(ValueError):
        pemko.marker_image(marker_id, side, margin)


def test_marker_image_without_margin_is_the_black_square():
    picture = pemko.marker_image(2, 90, margin=0)
    assert picture.shape == (90, 90)
    assert (picture[:20] == 0).all() and (picture[:, -20:] == 0).all()


def test_detections_made_in_python_can_be_drawn(frame):
    detector = pemko.MarkerDetector()
    found = detector.detect(frame)[0]
    made = pemko.Detection(found.id, found.corners, found.rvec, found.tvec)
    a, b = frame.copy(), frame.copy()
    detector.draw(a, [found])
    detector.draw(b, [made])
    np.testing.assert_array_equal(a, b)
