#!/usr/bin/env python3
"""Builds tests/data/group_four_1280x720.png: four people side by side, as in a
group photo (head and shoulders only: the astronaut's helmet, a dark
sphere with highlights, would look like a face to a detector), from scikit-image's public-domain / CC0 sample photos (Debian
package python3-skimage): the astronaut portrait three times (once mirrored,
at three sizes) and the cameraman's head and shoulders.

Usage: make_group_picture.py SKIMAGE_DATA_DIR OUTPUT.png   (needs Pillow)
"""
import sys

from PIL import Image, ImageOps


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    ast = Image.open(sys.argv[1] + "/astronaut.png").convert("RGB")
    cam = Image.open(sys.argv[1] + "/camera.png").convert("RGB")
    canvas = Image.new("RGB", (1280, 720), (96, 104, 112))
    a = ast.resize((665, 665))
    canvas.paste(a.crop((140, 0, 460, 442)), (0, 55))
    m = ImageOps.mirror(ast).resize((600, 600))
    canvas.paste(m.crop((110, 0, 430, 400)), (320, 120))
    a2 = ast.resize((560, 560))
    canvas.paste(a2.crop((95, 0, 415, 373)), (640, 160))
    c = cam.resize((1000, 1000))
    canvas.paste(c.crop((260, 40, 580, 760)), (960, 0))
    canvas.save(sys.argv[2], optimize=True)


if __name__ == "__main__":
    main()
