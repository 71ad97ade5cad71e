"""Detects pemko markers in a video or a camera, prints their ids and poses, draws them.

Usage: detect_video.py [VIDEO_OR_CAMERA_INDEX [OUTPUT_VIDEO]]
Without an output video the frames are shown in a window (Esc stops).
"""
import sys

import cv2

import pemko

source = sys.argv[1] if len(sys.argv) > 1 else "0"
capture = cv2.VideoCapture(int(source) if source.isdigit() else source)
if not capture.isOpened():
    sys.exit(f"cannot open {source}")
output = sys.argv[2] if len(sys.argv) > 2 else None
writer = None

# Markers printed 5 cm wide, so translations come in metres; tracking carries markers over
# from frame to frame.
detector = pemko.MarkerDetector(marker_side=0.05, tracking=True)
frame_index = 0
while True:
    ok, frame = capture.read()  # H x W x 3, BGR, uint8
    if not ok:
        break
    detections = detector.detect(frame)
    for marker in detections:
        x, y, z = marker.tvec
        rx, ry, rz = marker.rvec
        print(f"frame {frame_index}  id {marker.id}  translation {x:+.3f} {y:+.3f} {z:+.3f} m  "
              f"rotation {rx:+.3f} {ry:+.3f} {rz:+.3f}  ({marker.state.name.lower()})")
    detector.draw(frame, detections)
    if output:
        if writer is None:
            height, width = frame.shape[:2]
            writer = cv2.VideoWriter(output, cv2.VideoWriter_fourcc(*"MJPG"), 30, (width, height))
        writer.write(frame)
    else:
        cv2.imshow("pemko", frame)
        if cv2.waitKey(1) == 27:
            break
    frame_index += 1
if writer is not None:
    writer.release()
