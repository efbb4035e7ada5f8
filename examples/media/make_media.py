#!/usr/bin/env python3
"""Makes the examples' media: pictures, a sprite sheet, sounds, music and a data file.
Everything is drawn or synthesised here, so the files are ours to ship. Run from any folder;
the files land beside this script."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def path(name):
    return os.path.join(HERE, name)


# ---- pictures -----------------------------------------------------------------------------

def write_png(name, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(path(name), "wb") as f:
        f.write(data)


def write_bmp(name, width, height, pixel):
    """24-bit, bottom row first; pixel(x, y) -> (r, g, b)."""
    stride = (width * 3 + 3) & ~3
    body = bytearray()
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row.extend((b, g, r))
        row.extend(b"\0" * (stride - width * 3))
        body.extend(row)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(body), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    with open(path(name), "wb") as f:
        f.write(header + info + body)


def backdrop(x, y):
    # Sky fading to a green hill line.
    hill = 80 + int(12 * math.sin(x / 13.0) + 6 * math.sin(x / 5.0))
    if y > hill:
        return (40, 120 + (y * 3) % 20, 50)
    t = y / 120.0
    return (int(60 + 100 * t), int(110 + 90 * t), int(200 + 40 * t))


def ship(x, y):
    # A small arrow-shaped ship pointing right, with soft (alpha) edges.
    cx, cy = x - 4, y - 16
    inside = cx >= 0 and abs(cy) <= 14 - cx * 14 // 40
    if not inside:
        return (0, 0, 0, 0)
    edge = min(cx, 14 - cx * 14 // 40 - abs(cy))
    alpha = 255 if edge >= 2 else 140
    if abs(cy) <= 3 and 10 <= cx <= 24:
        return (120, 220, 255, alpha)  # the cockpit
    return (230, 70 + cx * 3, 40, alpha)


def bounce_sheet(x, y):
    # 4 x 2 frames of 32 x 32: a ball bouncing and squashing, on magenta-free black (keyed out).
    frame = (y // 32) * 4 + x // 32
    fx, fy = x % 32, y % 32
    height = abs(math.sin(frame * math.pi / 8))  # one bounce over the eight frames
    cy = 26 - height * 16
    squash = 1.0 + (1.0 - height) * 0.35
    rx, ry = 9 * squash, 9 / squash
    d = ((fx - 16) / rx) ** 2 + ((fy - cy) / ry) ** 2
    if d <= 1.0:
        shade = int(255 - 120 * d)
        return (shade, int(shade * 0.8), 40, 255)
    if fy >= 30:
        return (90, 90, 90, 255)  # the floor
    return (0, 0, 0, 0)


# ---- sounds -------------------------------------------------------------------------------

def write_wav(name, rate, samples):
    data = b"".join(struct.pack("<h", max(-32767, min(32767, int(s * 32767)))) for s in samples)
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(data), b"WAVE", b"fmt ", 16, 1, 1, rate,
                         rate * 2, 2, 16, b"data", len(data))
    with open(path(name), "wb") as f:
        f.write(header + data)


def blip(rate):
    n = int(rate * 0.15)
    out, phase = [], 0.0
    for i in range(n):
        phase += 2 * math.pi * (660 + 900 * i / n) / rate
        out.append(0.5 * math.sin(phase) * (1 - i / n))
    return out


def hum(rate):
    # Exactly 0.5 s of whole periods of 110 and 220 Hz, so that it loops without a click.
    n = rate // 2
    return [0.3 * math.sin(2 * math.pi * 110 * i / rate) + 0.15 * math.sin(2 * math.pi * 220 * i / rate)
            for i in range(n)]


def theme(rate):
    # Four bars of a plucked arpeggio.
    notes = [57, 60, 64, 69, 64, 60, 57, 60, 55, 59, 62, 67, 62, 59, 55, 59]
    step = int(rate * 0.125)
    out = []
    for note in notes:
        freq = 440.0 * 2 ** ((note - 69) / 12)
        for i in range(step):
            env = math.exp(-6.0 * i / step)
            out.append(0.4 * env * (math.sin(2 * math.pi * freq * i / rate) +
                                    0.3 * math.sin(4 * math.pi * freq * i / rate)))
    return out


# ---- MIDI ---------------------------------------------------------------------------------

def varlen(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def write_midi(name):
    """Format 0, 96 ticks a beat: a short tune on the piano with a bass line."""
    events = bytearray()
    events += varlen(0) + bytes([0xFF, 0x51, 3]) + (500000).to_bytes(3, "big")  # 120 beats a minute
    events += varlen(0) + bytes([0xC0, 0]) + varlen(0) + bytes([0xC1, 33])     # piano, fingered bass
    melody = [72, 74, 76, 72, 76, 77, 79, 79]
    bass = [48, 48, 53, 53, 55, 55, 48, 48]
    for m, b in zip(melody, bass):
        events += varlen(0) + bytes([0x90, m, 96]) + varlen(0) + bytes([0x91, b, 80])
        events += varlen(90) + bytes([0x80, m, 0]) + varlen(0) + bytes([0x81, b, 0])
        events += varlen(6)
    events += bytes([0xFF, 0x2F, 0])
    data = b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", len(events)) + events
    with open(path(name), "wb") as f:
        f.write(data)


def main():
    write_bmp("backdrop.bmp", 160, 120, backdrop)
    write_png("ship.png", 48, 32, ship)
    write_png("bounce.png", 128, 64, bounce_sheet)
    write_wav("blip.wav", 22050, blip(22050))
    write_wav("hum.wav", 22050, hum(22050))
    write_wav("theme.wav", 22050, theme(22050))
    write_midi("tune.mid")
    with open(path("scores.txt"), "w") as f:
        f.write("Ada 3200\nBrian 2750\nGrace 4100\n")


if __name__ == "__main__":
    main()
