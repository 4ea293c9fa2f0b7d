#!/usr/bin/env python3
"""Writes the makeup look table and the lip colour table into data/makeup_tables.bin.

Look table: one row per "Makeup Look" option, 24 floats: nine shares (0..1) of
foundation, lipstick, lip gradient, blush, eyeshadow, lower lash line, brow,
eyeliner and contour, then five RGB colours (0..1): foundation shade, lip
colour, blush colour, eyeshadow colour, brow colour. Row 0 ("None") paints
nothing itself; its colours are those of the user's own sliders.

Lip colour table: one RGB row per "Lip Color" option.

Output format (little-endian): "VMT1", uint32 look rows, uint32 look columns,
uint32 lip colour rows, then the look rows and the lip colours as float32.

Usage: make_makeup_tables.py [OUTPUT.bin]
"""
import os
import struct
import sys

#         label            found  lip   grad  blush shadow lower brow  liner contour
LOOKS = [("None",          (0.0,  0.0,  0.0,  0.0,  0.0,  0.0,  0.0,  0.0,  0.0),
          [(0.94, 0.79, 0.72), (0.8, 0.32, 0.38), (1.0, 0.58, 0.6), (0.7, 0.48, 0.4), (0.28, 0.21, 0.17)]),
         ("Natural",       (0.4,  0.45, 0.35, 0.26, 0.25, 0.0,  0.45, 0.2,  0.15),
          [(0.95, 0.8, 0.73), (0.8, 0.4, 0.42), (1.0, 0.62, 0.56), (0.7, 0.5, 0.42), (0.3, 0.22, 0.18)]),
         ("Coral",         (0.5,  0.65, 0.45, 0.34, 0.4,  0.15, 0.45, 0.25, 0.2),
          [(0.95, 0.8, 0.72), (0.92, 0.38, 0.3), (1.0, 0.6, 0.46), (0.86, 0.54, 0.42), (0.32, 0.23, 0.18)]),
         ("Pink",          (0.5,  0.65, 0.45, 0.36, 0.45, 0.15, 0.45, 0.25, 0.15),
          [(0.96, 0.81, 0.76), (0.92, 0.36, 0.52), (1.0, 0.55, 0.66), (0.86, 0.5, 0.6), (0.31, 0.22, 0.19)]),
         ("Rose Red",      (0.55, 0.85, 0.65, 0.32, 0.4,  0.2,  0.5,  0.4,  0.25),
          [(0.96, 0.81, 0.75), (0.76, 0.11, 0.17), (0.98, 0.5, 0.55), (0.72, 0.4, 0.38), (0.26, 0.19, 0.16)]),
         ("Men Natural",   (0.45, 0.2,  0.0,  0.0,  0.0,  0.0,  0.5,  0.08, 0.4),
          [(0.92, 0.78, 0.68), (0.72, 0.42, 0.4), (1.0, 0.62, 0.56), (0.62, 0.47, 0.4), (0.2, 0.17, 0.15)]),
         ("Men K-Style",   (0.6,  0.35, 0.5,  0.08, 0.15, 0.05, 0.55, 0.18, 0.3),
          [(0.95, 0.81, 0.74), (0.82, 0.38, 0.4), (1.0, 0.6, 0.58), (0.62, 0.45, 0.4), (0.21, 0.17, 0.15)])]

LIP_COLOURS = [("Rose", (0.82, 0.3, 0.38)), ("Coral", (0.93, 0.4, 0.33)), ("Red", (0.78, 0.1, 0.16)),
               ("Pink", (0.94, 0.4, 0.56)), ("Nude", (0.78, 0.5, 0.45)), ("Berry", (0.6, 0.16, 0.3))]


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "data", "makeup_tables.bin")
    out = bytearray(b"VMT1") + struct.pack("<III", len(LOOKS), 24, len(LIP_COLOURS))
    for _, shares, colours in LOOKS:
        row = list(shares) + [c for colour in colours for c in colour]
        assert len(row) == 24
        out += struct.pack("<24f", *row)
    for _, colour in LIP_COLOURS:
        out += struct.pack("<3f", *colour)
    open(target, "wb").write(out)
    print("wrote %s: %d looks, %d lip colours" % (target, len(LOOKS), len(LIP_COLOURS)))


if __name__ == "__main__":
    main()
