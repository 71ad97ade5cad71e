"""Fixtures of the pemko tests: the rendered frame, its truth and the C++ API's detections."""
import json
import os
import pathlib

import cv2
import pytest


def _frames_folder():
    folder = os.environ.get("PEMKO_TEST_FRAMES")
    if not folder:
        pytest.fail("PEMKO_TEST_FRAMES names no folder: run the suite through ctest")
    return pathlib.Path(folder)


@pytest.fixture(scope="session")
def frame():
    """1280 x 720 BGR: markers 1, 4 and 6 tilted back by 30 degrees over grey."""
    image = cv2.imread(str(_frames_folder() / "frame.png"), cv2.IMREAD_COLOR)
    assert image is not None and image.shape == (720, 1280, 3)
    image.setflags(write=False)
    return image


@pytest.fixture(scope="session")
def truth():
    return json.loads((_frames_folder() / "truth.json").read_text())


@pytest.fixture(scope="session")
def cxx_detections():
    return json.loads((_frames_folder() / "detections.json").read_text())


@pytest.fixture(scope="session")
def cxx_defaults():
    return json.loads((_frames_folder() / "options.json").read_text())
