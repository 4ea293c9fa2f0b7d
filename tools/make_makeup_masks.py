#!/usr/bin/env python3
"""Draws the makeup masks into data/makeup_masks.bin.

Both images live in the canonical face texture space of data/canonical_face.bin
(u to the right, v upwards from the chin; row 0 is v = 0), like the region
masks of make_region_masks.py, whose shape helpers they share.

The makeup layer of the mask array (256 x 256 RGBA8):
  r blush: a large soft oval on each cheek, 1.0 on the apple of the cheek;
  g eyeshadow: a crescent on each upper eyelid, strongest at the lash line and
    fading towards the brow, peak 0.93;
  b lower lash line: a thin arc under the outer part of each eye, peak 0.85;
  a zero.
The makeup texture (512 x 512 RGBA8, finer for the thin strokes):
  r lips: the whole lip area including the line where the mouth opens, solid
    with a soft edge;
  g eyeliner: the upper lash line of each eye, thickening towards the outer
    corner and ending in a small wing, peak 0.98;
  b brows: the two brow shapes, solid with a soft edge, lighter at the head;
  a lip gradient: 0.98 along the line between the lips, fading to nothing at
    the outer lip edge.

Eye products stop at the eye opening so that no colour lands on the eyeball;
blush keeps clear of eyes, nostrils and lips. Shapes are drawn for the face's
right eye and cheek (the picture's left) and mirrored.

Output format (little-endian): "VMM1", uint32 layer size, uint32 texture size,
uint32 0, then the makeup layer row by row from v = 0, then the makeup texture
likewise, RGBA8.

Usage: make_makeup_masks.py [--preview PNG] [CANONICAL.bin [OUTPUT.bin]]
  --preview draws each product over the canonical face layout (landmark dots)
  into a PNG for inspection.
"""
import math
import struct

from make_region_masks import (Polygon, RIGHT_BROW, RIGHT_EYE, OUTER_LIPS, read_uv, smoothstep, soft_shape,
                               mask_arguments, to_byte, write_panels)

LAYER_SIZE = 256
TEXTURE_SIZE = 512

# Right eye lids from the outer corner (33) to the inner corner (133).
UPPER_LID = [33, 246, 161, 160, 159, 158, 157, 173, 133]
LOWER_LID = [33, 7, 163, 144, 145, 153, 154, 155, 133]
INNER_LIPS = [13, 312, 311, 310, 415, 308, 324, 318, 402, 317, 14, 87, 178, 88, 95, 78, 191, 80, 81, 82]
NOSTRIL_CENTRE = (0.46, 0.44)


def lid_at(points, u):
    """The v of a lid polyline (ordered by rising u) at u, held flat beyond its ends."""
    if u >= points[-1][0]:
        return points[-1][1]
    if u <= points[0][0]:
        return points[0][1]
    for (u0, v0), (u1, v1) in zip(points, points[1:]):
        if u0 <= u <= u1:
            t = (u - u0) / (u1 - u0) if u1 != u0 else 0.0
            return v0 + t * (v1 - v0)
    return points[-1][1]


def closest_on_polyline(points, x, y):
    """Distance to an open polyline and the arc-length share (0..1) of the closest point."""
    lengths = [math.hypot(b[0] - a[0], b[1] - a[1]) for a, b in zip(points, points[1:])]
    total = sum(lengths)
    best, best_s, walked = 1e9, 0.0, 0.0
    for (a, b), length in zip(zip(points, points[1:]), lengths):
        ex, ey = b[0] - a[0], b[1] - a[1]
        t = max(0.0, min(1.0, ((x - a[0]) * ex + (y - a[1]) * ey) / max(ex * ex + ey * ey, 1e-12)))
        d = math.hypot(x - a[0] - t * ex, y - a[1] - t * ey)
        if d < best:
            best, best_s = d, (walked + t * length) / total
        walked += length
    return best, best_s


def taper(u, u0, u1, peak_at):
    """0 at u0 and u1, 1 at peak_at, smooth in between."""
    if u <= u0 or u >= u1:
        return 0.0
    if u < peak_at:
        return smoothstep(u0, peak_at, u)
    return 1.0 - smoothstep(peak_at, u1, u)


class Face:
    def __init__(self, uv):
        self.upper = [uv[i] for i in UPPER_LID]
        self.lower = [uv[i] for i in LOWER_LID]
        self.eye = Polygon([uv[i] for i in RIGHT_EYE])
        self.brow = Polygon([uv[i] for i in RIGHT_BROW])
        self.lips = Polygon([uv[i] for i in OUTER_LIPS])
        # The liner's centre line runs a little above the lid margin.
        self.liner_line = [(u, v + 0.0015) for u, v in self.upper]
        self.mouth_line = [uv[i] for i in INNER_LIPS] + [uv[INNER_LIPS[0]]]
        # The wing: a thin triangle from the outer corner and the lid just
        # above it out to a tip, outwards and up along the lid's own slant.
        corner, lid = uv[33], uv[246]
        tip = (corner[0] - 0.028, corner[1] + 0.014)
        base = (0.7 * lid[0] + 0.3 * corner[0], 0.7 * lid[1] + 0.3 * corner[1] + 0.003)
        self.wing = Polygon([tip, (corner[0] + 0.002, corner[1] - 0.001), base])

    def eye_opening(self, x, y, texel):
        """The eye opening with an edge of about one texel."""
        return 1.0 - smoothstep(-texel, texel, self.eye.distance(x, y))

    # Makeup layer (right side of the face; the caller mirrors).
    def blush(self, x, y, texel):
        d = math.hypot((x - 0.30) / 0.15, (y - 0.485) / 0.115)
        if d >= 1.0:
            return 0.0
        keep = (1.0 - soft_shape(self.eye, x, y, 10 * texel)) * (1.0 - soft_shape(self.lips, x, y, 10 * texel))
        nostril = math.hypot((x - NOSTRIL_CENTRE[0]) / 0.05, (y - NOSTRIL_CENTRE[1]) / 0.045)
        return (1.0 - smoothstep(0.0, 1.0, d)) * keep * smoothstep(0.6, 1.0, nostril)

    def eyeshadow(self, x, y, texel):
        if not (0.25 < x < 0.45 and 0.59 < y < 0.69):
            return 0.0
        base = lid_at(self.upper, x)
        if x < self.upper[0][0]:  # beyond the outer corner the shadow rises a little
            base += 0.3 * (self.upper[0][0] - x)
        along = taper(x, 0.25, 0.44, 0.33)
        height = 0.033 * max(along, 0.3)
        if along <= 0.0:
            return 0.0
        up = y - base
        rise = smoothstep(-1.5 * texel, 0.5 * texel, up)
        fade = 1.0 - smoothstep(0.3 * height, height, up)
        return 0.93 * math.sqrt(along) * rise * fade * (1.0 - self.eye_opening(x, y, texel))

    def lower_lash(self, x, y, texel):
        if not (0.25 < x < 0.42 and 0.58 < y < 0.64):
            return 0.0
        base = lid_at(self.lower, x)
        if x < self.lower[0][0]:
            base += 0.3 * (self.lower[0][0] - x)
        along = taper(x, 0.255, 0.40, 0.31)
        below = base - y
        across = max(0.0, 1.0 - ((below - 0.004) / 0.009) ** 2) ** 2
        return 0.85 * along * across * (1.0 - self.eye_opening(x, y, texel))

    # Makeup texture.
    def lip(self, x, y, texel):
        return soft_shape(self.lips, x, y, 5 * texel)

    def lip_gradient(self, x, y, texel):
        inside = -self.lips.distance(x, y)
        if inside <= -3 * texel:
            return 0.0
        to_line, _ = closest_on_polyline(self.mouth_line, x, y)
        share = to_line / max(to_line + max(inside, 0.0), 1e-6)
        return 0.98 * (1.0 - smoothstep(0.0, 1.0, share)) * self.lip(x, y, texel)

    def eyeliner(self, x, y, texel):
        if not (0.24 < x < 0.43 and 0.60 < y < 0.66):
            return 0.0
        d, s = closest_on_polyline(self.liner_line, x, y)
        # Thickest at the outer corner, thin towards the inner one, where it ends.
        half = 0.0042 - 0.0027 * smoothstep(0.0, 1.0, s)
        # The stroke sits on the lid, above the opening; only its lower edge
        # meets the lashes.
        base = lid_at(self.upper, x)
        above = smoothstep(base - 1.5 * texel, base + 0.5 * texel, y) if x > self.upper[0][0] else 1.0
        line = (1.0 - smoothstep(0.5 * half, half + texel, d)) * above * (1.0 - smoothstep(0.9, 1.0, s))
        wing = soft_shape(self.wing, x, y, 2 * texel)
        return 0.98 * max(line, wing)

    def brow_shape(self, x, y, texel):
        # The head of the brow, by the nose, lighter than its arch and tail, as
        # a brow pencil leaves it; soft edges so that no stencil outline shows.
        head = 1.0 - 0.45 * smoothstep(0.39, 0.45, x)
        return head * soft_shape(self.brow, x, y, 9 * texel)


def mirrored(f, x, y, texel):
    return max(f(x, y, texel), f(1.0 - x, y, texel))


def draw_image(size, channels):
    texel = 1.0 / size
    image = bytearray(size * size * 4)
    for j in range(size):
        y = (j + 0.5) * texel
        for i in range(size):
            x = (i + 0.5) * texel
            k = 4 * (j * size + i)
            image[k:k + 4] = bytes(to_byte(f(x, y, texel)) if f else 0 for f in channels)
    return image


def draw(uv):
    face = Face(uv)
    side = lambda f: (lambda x, y, texel: mirrored(f, x, y, texel))
    layer = draw_image(LAYER_SIZE, [side(face.blush), side(face.eyeshadow), side(face.lower_lash), None])
    texture = draw_image(TEXTURE_SIZE, [face.lip, side(face.eyeliner), side(face.brow_shape), face.lip_gradient])
    return layer, texture


def preview(path, uv, layer, texture):
    """Seven panels: each product in colour over a grey canonical face with its
    landmarks, v upwards, at the texture's own size scaled to 512."""
    panels = [(layer, LAYER_SIZE, 0, (230, 90, 110)), (layer, LAYER_SIZE, 1, (150, 90, 200)),
              (layer, LAYER_SIZE, 2, (90, 70, 160)), (texture, TEXTURE_SIZE, 0, (220, 30, 60)),
              (texture, TEXTURE_SIZE, 1, (20, 20, 20)), (texture, TEXTURE_SIZE, 2, (90, 60, 40)),
              (texture, TEXTURE_SIZE, 3, (255, 120, 0))]
    write_panels(path, panels, uv, 512, 200, 0x60, background=40)


def main():
    source, target, preview_path = mask_arguments("makeup_masks.bin")
    uv = read_uv(source)
    layer, texture = draw(uv)
    out = bytearray(b"VMM1") + struct.pack("<III", LAYER_SIZE, TEXTURE_SIZE, 0) + layer + texture
    open(target, "wb").write(out)
    print("wrote %s: layer %d x %d, texture %d x %d" % (target, LAYER_SIZE, LAYER_SIZE, TEXTURE_SIZE, TEXTURE_SIZE))
    if preview_path:
        preview(preview_path, uv, layer, texture)
        print("wrote " + preview_path)


if __name__ == "__main__":
    main()
