#!/usr/bin/env python3
"""Builds data/face_mesh.bin, the static triangle mesh the face region raster
draws once per face, from data/canonical_face.bin (see convert_canonical_face.py).

Vertices (505, nine float32 each):
  aV  (4): kind (0 landmark, 1 ring, 2 mouth centre), landmark index, ring factor, near
  aUV (2): canonical texture coordinate (u right, v upwards from the chin)
  aC  (3): canonical position in cm (x right, y down, z away from the viewer)
  0..467   one per landmark: aV = (0, j, 1, 1)
  468..503 the soft ring, one per face-outline landmark: aV = (1, outline[i], factor[i], 0),
           with the outline landmark's aUV and aC
  504      the mouth centre: aV = (2, 13, 1, 1), the mean of landmarks 13 and 14

Indices (2970 uint16):
  0..2693     the 898 canonical face triangles
  2694..2909  the ring: per outline entry i, k = (i + 1) mod 36:
              (outline[i], 468 + k, outline[k]) and (outline[i], 468 + i, 468 + k)
  2910..2969  the inner-mouth fan (504, m[n], m[n + 1]) over the inner-lip loop

Output format (little-endian): "VFM1", uint32 vertex count, uint32 index count,
uint32 0, then the vertices, then the indices.

Usage: make_face_mesh.py [CANONICAL.bin [OUTPUT.bin]]
"""
import os
import struct
import sys

POINTS = 468
TRIANGLES = 898

# Around the face, starting at the top of the forehead.
OUTLINE = [10, 338, 297, 332, 284, 251, 389, 356, 454, 323, 361, 288, 397, 365, 379, 378, 400, 377,
           152, 148, 176, 149, 150, 136, 172, 58, 132, 93, 234, 127, 162, 21, 54, 103, 67, 109]
# How far the ring reaches beyond each outline point, as a multiple of its
# distance from the nose tip; widest around the chin.
RING_FACTOR = ([1.28] * 9 +
               [1.292, 1.3932, 1.4961, 1.5703, 1.6183, 1.6636, 1.6979, 1.7, 1.7, 1.7, 1.7, 1.7,
                1.6979, 1.6636, 1.6183, 1.5703, 1.4961, 1.3932, 1.292] +
               [1.28] * 8)
INNER_LIP = [13, 312, 311, 310, 415, 308, 324, 318, 402, 317, 14, 87, 178, 88, 95, 78, 191, 80, 81, 82, 13]


def read_canonical(path):
    data = open(path, "rb").read()
    if data[:4] != b"VCF1":
        sys.exit("not a canonical face file: " + path)
    points, triangles, _ = struct.unpack_from("<III", data, 4)
    if points != POINTS or triangles != TRIANGLES:
        sys.exit("unexpected canonical face: %d points, %d triangles" % (points, triangles))
    rows = [struct.unpack_from("<5f", data, 16 + 20 * i) for i in range(POINTS)]
    indices = list(struct.unpack_from("<%dH" % (3 * TRIANGLES), data, 16 + 20 * POINTS))
    return rows, indices


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    source = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "data", "canonical_face.bin")
    target = sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, "data", "face_mesh.bin")
    assert len(OUTLINE) == 36 and len(RING_FACTOR) == 36 and len(INNER_LIP) == 21
    rows, triangles = read_canonical(source)

    vertices = []
    for j, (x, y, z, u, v) in enumerate(rows):
        vertices.append((0.0, float(j), 1.0, 1.0, u, v, x, y, z))
    for i, j in enumerate(OUTLINE):
        x, y, z, u, v = rows[j]
        vertices.append((1.0, float(j), RING_FACTOR[i], 0.0, u, v, x, y, z))
    a, b = rows[13], rows[14]
    mouth = [(a[k] + b[k]) / 2 for k in range(5)]
    vertices.append((2.0, 13.0, 1.0, 1.0, mouth[3], mouth[4], mouth[0], mouth[1], mouth[2]))

    indices = list(triangles)
    for i in range(36):
        k = (i + 1) % 36
        indices += [OUTLINE[i], 468 + k, OUTLINE[k]]
        indices += [OUTLINE[i], 468 + i, 468 + k]
    for n in range(20):
        indices += [504, INNER_LIP[n], INNER_LIP[n + 1]]

    if len(vertices) != 505 or len(indices) != 2970:
        sys.exit("mesh has %d vertices and %d indices" % (len(vertices), len(indices)))
    # The mouth centre row fixes the convention of the whole mesh.
    want = (0.5, 0.306187, 0.0, 4.26842, -5.3121147)
    got = vertices[504][4:]
    if any(abs(g - w) > 2e-5 for g, w in zip(got, want)):
        sys.exit("mouth centre is %s, expected %s" % (got, want))

    out = bytearray(b"VFM1")
    out += struct.pack("<III", len(vertices), len(indices), 0)
    for vertex in vertices:
        out += struct.pack("<9f", *vertex)
    out += struct.pack("<%dH" % len(indices), *indices)
    open(target, "wb").write(out)
    print("wrote %s: %d vertices, %d indices" % (target, len(vertices), len(indices)))


if __name__ == "__main__":
    main()
