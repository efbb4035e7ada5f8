#!/usr/bin/env python3
"""Draws twirlBust.bmp: a 24-bit BMP strip of four frames of a bust turning around
(front, side, back, other side) on pure green, which the demo keys out."""
import struct
import sys

FRAME_W, FRAME_H, FRAMES = 62, 104, 4
GREEN = (0, 255, 0)
BLACK = (0, 0, 0)
SKIN = (236, 188, 150)
SKIN_SHADE = (206, 150, 118)
HAIR = (92, 52, 24)
SHIRT = (40, 70, 170)
SHIRT_SHADE = (28, 50, 130)
WHITE = (250, 250, 250)
LIPS = (180, 60, 60)


def blank():
    return [[GREEN for _ in range(FRAME_W)] for _ in range(FRAME_H)]


def ellipse(img, cx, cy, rx, ry, colour, outline=True):
    for y in range(FRAME_H):
        for x in range(FRAME_W):
            d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
            if d <= 1.0:
                img[y][x] = colour
    if outline:
        for y in range(FRAME_H):
            for x in range(FRAME_W):
                d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
                if 0.86 < d <= 1.0:
                    img[y][x] = BLACK


def rect(img, x0, y0, x1, y1, colour):
    for y in range(max(y0, 0), min(y1, FRAME_H)):
        for x in range(max(x0, 0), min(x1, FRAME_W)):
            img[y][x] = colour


def body(img, shade_left, shade_right):
    # Shoulders and chest: a wide half ellipse at the bottom, then the neck.
    ellipse(img, 31, 104, 29, 30, SHIRT)
    if shade_left:
        for y in range(75, FRAME_H):
            for x in range(3, 18):
                if img[y][x] == SHIRT:
                    img[y][x] = SHIRT_SHADE
    if shade_right:
        for y in range(75, FRAME_H):
            for x in range(44, 59):
                if img[y][x] == SHIRT:
                    img[y][x] = SHIRT_SHADE
    rect(img, 25, 62, 37, 78, SKIN_SHADE)


def front():
    img = blank()
    body(img, False, False)
    ellipse(img, 31, 40, 17, 24, SKIN)
    ellipse(img, 31, 24, 18, 11, HAIR)          # hair on top
    for ex in (24, 38):                          # eyes
        rect(img, ex - 3, 38, ex + 3, 42, WHITE)
        rect(img, ex - 1, 39, ex + 1, 42, BLACK)
    rect(img, 30, 43, 33, 51, SKIN_SHADE)        # nose
    rect(img, 26, 55, 37, 57, LIPS)              # mouth
    return img


def side(facing_right):
    img = blank()
    body(img, not facing_right, facing_right)
    ellipse(img, 31, 40, 15, 24, SKIN)
    ellipse(img, 31 - (5 if facing_right else -5), 27, 15, 14, HAIR, outline=False)
    ellipse(img, 31, 41, 4, 6, SKIN_SHADE)       # ear
    # The nose juts out over the outline of the face on the side the bust faces.
    if facing_right:
        rect(img, 43, 43, 50, 49, SKIN)
    else:
        rect(img, 12, 43, 19, 49, SKIN)
    eye_x = 40 if facing_right else 22
    rect(img, eye_x - 1, 38, eye_x + 2, 42, BLACK)
    mouth_x = 38 if facing_right else 18
    rect(img, mouth_x, 55, mouth_x + 6, 57, LIPS)
    return img


def back():
    img = blank()
    body(img, True, True)
    ellipse(img, 31, 40, 17, 24, HAIR)           # the back of the head is all hair
    rect(img, 25, 62, 37, 66, HAIR)
    return img


def write_bmp(path, frames):
    width, height = FRAME_W * len(frames), FRAME_H
    row_bytes = (width * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(height - 1, -1, -1):          # rows bottom-up
        row = bytearray()
        for f in frames:
            for (r, g, b) in f[y]:
                row += bytes((b, g, r))
        row += b"\0" * (row_bytes - len(row))
        pixels += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "twirlBust.bmp"
    write_bmp(out, [front(), side(True), back(), side(False)])
