#!/usr/bin/env python3
"""Draws the two 256 x 256 RGBA8 face region masks into data/region_masks.bin.

The masks live in the canonical face texture space of data/canonical_face.bin
(u to the right, v upwards from the chin; row 0 of each layer is v = 0).

Layer 0: r skin (the face out to its outline, holes at brows, eyes, nostrils
         and lips), g features (brows, eye openings, nostrils, lips),
         b under-eye pouch, a nasolabial folds.
Layer 1: r contour shading, g highlight, b skin sample areas (where the skin
         model learns its colour), a eye openings.

Feature shapes follow the canonical landmarks' contours so that they sit
exactly on the mesh; the shading, pouch, fold and sample areas are smooth
bell-shaped bumps. The skin channel ends within one texel at the face outline
(the soft transition beyond the face comes from the raster's ring), its holes
and the feature channel fade over about 12 texels.

Output format (little-endian): "VRM1", uint32 width, uint32 height,
uint32 layer count, then the layers, each row by row from v = 0, RGBA8.

Usage: make_region_masks.py [--preview PNG] [CANONICAL.bin [OUTPUT.bin]]
  --preview draws the channels over the canonical face layout (landmark dots
  and outline) into a PNG for inspection.
"""
import math
import os
import struct
import sys
import zlib

SIZE = 256
TEXEL = 1.0 / SIZE

OUTLINE = [10, 338, 297, 332, 284, 251, 389, 356, 454, 323, 361, 288, 397, 365, 379, 378, 400, 377,
           152, 148, 176, 149, 150, 136, 172, 58, 132, 93, 234, 127, 162, 21, 54, 103, 67, 109]
RIGHT_EYE = [33, 7, 163, 144, 145, 153, 154, 155, 133, 173, 157, 158, 159, 160, 161, 246]
LEFT_EYE = [263, 249, 390, 373, 374, 380, 381, 382, 362, 398, 384, 385, 386, 387, 388, 466]
RIGHT_BROW = [46, 53, 52, 65, 55, 107, 66, 105, 63, 70]
LEFT_BROW = [276, 283, 282, 295, 285, 336, 296, 334, 293, 300]
OUTER_LIPS = [61, 146, 91, 181, 84, 17, 314, 405, 321, 375, 291, 409, 270, 269, 267, 0, 37, 39, 40, 185]


def read_uv(path):
    data = open(path, "rb").read()
    if data[:4] != b"VCF1":
        sys.exit("not a canonical face file: " + path)
    points = struct.unpack_from("<I", data, 4)[0]
    return [struct.unpack_from("<5f", data, 16 + 20 * i)[3:5] for i in range(points)]


def smoothstep(e0, e1, x):
    t = min(max((x - e0) / (e1 - e0), 0.0), 1.0)
    return t * t * (3.0 - 2.0 * t)


class Polygon:
    """Signed distance to a closed polygon (negative inside)."""

    def __init__(self, points):
        self.points = points
        self.box = (min(p[0] for p in points), min(p[1] for p in points),
                    max(p[0] for p in points), max(p[1] for p in points))

    def distance(self, x, y):
        pts = self.points
        best = 1e9
        inside = False
        n = len(pts)
        for i in range(n):
            ax, ay = pts[i]
            bx, by = pts[(i + 1) % n]
            ex, ey = bx - ax, by - ay
            wx, wy = x - ax, y - ay
            t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
            dx, dy = wx - t * ex, wy - t * ey
            best = min(best, dx * dx + dy * dy)
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / ey:
                inside = not inside
        d = math.sqrt(best)
        return -d if inside else d


def soft_shape(polygon, x, y, fade):
    """1 inside, 0 outside, over `fade` texture units that start a quarter of
    it inside the contour, so that thin shapes (brows) still reach 1."""
    b = polygon.box
    if x < b[0] - fade or x > b[2] + fade or y < b[1] - fade or y > b[3] + fade:
        return 0.0
    return 1.0 - smoothstep(-0.25 * fade, 0.75 * fade, polygon.distance(x, y))


def bump(x, y, cx, cy, rx, ry, peak):
    """A bell that falls from its peak at (cx, cy) to exactly 0 at the ellipse (rx, ry)."""
    d2 = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
    return peak * (1.0 - d2) ** 3 if d2 < 1.0 else 0.0


def band(x, y, a, b, half_width, peak):
    """A bell-shaped stroke along the segment a-b with round ends."""
    ex, ey = b[0] - a[0], b[1] - a[1]
    t = max(0.0, min(1.0, ((x - a[0]) * ex + (y - a[1]) * ey) / (ex * ex + ey * ey)))
    dx, dy = x - a[0] - t * ex, y - a[1] - t * ey
    d2 = (dx * dx + dy * dy) / (half_width * half_width)
    return peak * (1.0 - d2) ** 3 if d2 < 1.0 else 0.0


def mirrored(f, x, y, *args):
    """The larger of a shape on the picture's left half and its mirror."""
    return max(f(x, y, *args), f(1.0 - x, y, *args))


def draw(uv):
    poly = lambda ids: Polygon([uv[i] for i in ids])
    outline = poly(OUTLINE)
    eyes = [poly(RIGHT_EYE), poly(LEFT_EYE)]
    brows = [poly(RIGHT_BROW), poly(LEFT_BROW)]
    lips = poly(OUTER_LIPS)
    fade = 12 * TEXEL

    layer0 = bytearray(SIZE * SIZE * 4)
    layer1 = bytearray(SIZE * SIZE * 4)
    for j in range(SIZE):
        y = (j + 0.5) * TEXEL
        for i in range(SIZE):
            x = (i + 0.5) * TEXEL
            # Ends within one texel of the outline polygon.
            face = 1.0 - smoothstep(0.0, TEXEL, outline.distance(x, y) - 0.5 * TEXEL)
            if face <= 0.0:
                continue
            eye = max(soft_shape(e, x, y, fade) for e in eyes)
            brow = max(soft_shape(b, x, y, fade) for b in brows)
            lip = soft_shape(lips, x, y, fade)
            nostril = mirrored(bump, x, y, 0.46, 0.44, 0.035, 0.03, 0.8)
            features = max(eye, brow, lip, nostril)

            skin = face * (1.0 - features)
            # A crescent under each eye: a bump with the eye opening cut out.
            pouch = mirrored(bump, x, y, 0.315, 0.578, 0.125, 0.06, 1.0) * (1.0 - eye) * (1.0 - lip)
            # From each nose wing down past the mouth corner.
            folds = mirrored(band, x, y, (0.405, 0.465), (0.352, 0.285), 0.045, 1.0) * (1.0 - lip)

            contour = max(mirrored(bump, x, y, 0.14, 0.43, 0.10, 0.075, 1.0),
                          mirrored(bump, x, y, 0.19, 0.23, 0.09, 0.06, 0.44),
                          mirrored(bump, x, y, 0.46, 0.56, 0.03, 0.08, 0.8),
                          mirrored(bump, x, y, 0.09, 0.65, 0.07, 0.08, 0.25))
            highlight = max(bump(x, y, 0.5, 0.78, 0.11, 0.07, 0.8),
                            bump(x, y, 0.5, 0.565, 0.045, 0.115, 1.0),
                            mirrored(bump, x, y, 0.30, 0.52, 0.08, 0.05, 0.7),
                            bump(x, y, 0.5, 0.14, 0.07, 0.05, 0.7))
            sample = max(bump(x, y, 0.5, 0.78, 0.10, 0.06, 1.0),
                         mirrored(bump, x, y, 0.29, 0.46, 0.07, 0.055, 1.0))
            # Shading and sampling never reach into eyes, brows or lips.
            keep = face * (1.0 - features)
            k = 4 * (j * SIZE + i)
            layer0[k:k + 4] = bytes(to_byte(v) for v in (skin, features * face, pouch * face, folds * face))
            layer1[k:k + 4] = bytes(to_byte(v) for v in (contour * keep, highlight * keep, sample * keep,
                                                         eye * face))
    return layer0, layer1


def to_byte(v):
    return max(0, min(255, int(round(v * 255.0))))


def write_png(path, width, height, rgb):
    raw = b"".join(b"\x00" + bytes(rgb[3 * width * y:3 * width * (y + 1)]) for y in range(height))
    chunk = lambda kind, data: (struct.pack(">I", len(data)) + kind + data +
                                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    open(path, "wb").write(png)


def write_panels(path, panels, uv, out, base, dot, background=0):
    """A 4 x 2 sheet of out x out panels, v upwards: each panel one channel of
    an RGBA image, (image, size, channel, tint), blended from base to tint by
    its value, with the landmarks as dots of the grey level dot."""
    width, height = 4 * out, 2 * out
    rgb = bytearray([background]) * (width * height * 3)
    for n, (image, size, channel, tint) in enumerate(panels):
        ox, oy = (n % 4) * out, (n // 4) * out
        for row in range(out):
            j = int((out - 1 - row) * size / out)
            for i in range(out):
                v = image[4 * (j * size + int(i * size / out)) + channel] / 255.0
                k = 3 * ((oy + row) * width + ox + i)
                for c in range(3):
                    rgb[k + c] = int(base + v * (tint[c] - base))
        for (u, v) in uv:
            i, row = int(u * out), out - 1 - int(v * out)
            if 0 <= i < out and 0 <= row < out:
                k = 3 * ((oy + row) * width + ox + i)
                rgb[k:k + 3] = bytes([dot]) * 3
    write_png(path, width, height, rgb)


def preview(path, uv, layers):
    """Eight panels (4 x 2), one per channel, each 256 x 256 with v upwards, and
    the landmarks as dots, so every region can be checked against the face."""
    names = [(0, 0), (0, 1), (0, 2), (0, 3), (1, 0), (1, 1), (1, 2), (1, 3)]
    tints = [(255, 200, 150), (120, 255, 120), (120, 160, 255), (255, 120, 255),
             (255, 120, 80), (255, 255, 120), (120, 255, 255), (200, 200, 255)]
    panels = [(layers[layer], SIZE, channel, tint) for (layer, channel), tint in zip(names, tints)]
    write_panels(path, panels, uv, SIZE, 30, 0x90)


def mask_arguments(target_name):
    """[--preview PNG] [SOURCE [TARGET]] of a mask generator: the canonical face
    to read, the data file to write (both in data/ unless given), the preview."""
    args = sys.argv[1:]
    preview_path = None
    if args[:1] == ["--preview"]:
        preview_path = args[1]
        args = args[2:]
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    source = args[0] if len(args) > 0 else os.path.join(root, "data", "canonical_face.bin")
    target = args[1] if len(args) > 1 else os.path.join(root, "data", target_name)
    return source, target, preview_path


def main():
    source, target, preview_path = mask_arguments("region_masks.bin")
    uv = read_uv(source)
    layers = draw(uv)
    out = bytearray(b"VRM1") + struct.pack("<III", SIZE, SIZE, 2)
    for layer in layers:
        out += layer
    open(target, "wb").write(out)
    print("wrote %s: 2 layers of %d x %d" % (target, SIZE, SIZE))
    if preview_path:
        preview(preview_path, uv, layers)
        print("wrote " + preview_path)


if __name__ == "__main__":
    main()
