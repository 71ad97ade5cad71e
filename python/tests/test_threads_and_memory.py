"""The module across threads and over many frames."""
import sys
import threading

import numpy as np

import pemko


def resident_kib():
    with open("/proc/self/statm") as statm:
        pages = int(statm.read().split()[1])
    return pages * 4


def test_a_thousand_frames_keep_memory_flat(frame):
    detector = pemko.MarkerDetector(tracking=True)
    small = frame[::2, ::2]  # a non-contiguous view: every call copies it
    for _ in range(100):
        detector.detect(small)
    before = resident_kib()
    for i in range(1000):
        detections = detector.detect(small if i % 2 else frame)
        assert len(detections) == 3
        _ = [d.corners for d in detections], [d.model_view for d in detections]
    grown = resident_kib() - before
    assert grown < 4096, f"resident memory grew by {grown} KiB over 1000 frames"


def test_other_threads_run_while_one_detects():
    # One long detection; the GIL would let the counting thread run only at its two ends, for
    # a switch interval of 0.1 ms each.
    frame = np.random.default_rng(1).integers(0, 256, (3000, 4000), np.uint8)
    detector = pemko.MarkerDetector()
    detector.detect(frame[:100, :100])
    inside = threading.Event()
    done = threading.Event()

    def detect():
        inside.set()
        detector.detect(frame)
        done.set()

    interval = sys.getswitchinterval()
    sys.setswitchinterval(1e-4)
    try:
        worker = threading.Thread(target=detect)
        worker.start()
        inside.wait()
        counted = 0
        while not done.is_set():
            counted += 1
        worker.join()
    finally:
        sys.setswitchinterval(interval)
    assert counted > 100_000, f"only {counted} steps ran beside the detection"


def test_two_threads_detect_what_they_detect_one_after_the_other(frame):
    # Upside down the markers lean forward, where the two planar poses fit nearly alike.
    frames = [frame, frame[100:, 200:], frame[:, :, 1], np.ascontiguousarray(frame[::-1, ::-1])]

    def run(results, tracking):
        detector = pemko.MarkerDetector(tracking=tracking)
        for f in frames * 2:
            results.append([(d.id, d.corners.tobytes(), d.rvec.tobytes(), d.tvec.tobytes(),
                             d.state) for d in detector.detect(f)])

    alone = [[], []]
    run(alone[0], False)
    run(alone[1], True)
    together = [[], []]
    threads = [threading.Thread(target=run, args=(together[0], False)),
               threading.Thread(target=run, args=(together[1], True))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert together == alone
    assert len(alone[0][0]) == 3
