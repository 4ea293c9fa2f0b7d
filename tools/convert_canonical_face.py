#!/usr/bin/env python3
"""Converts MediaPipe's canonical face model into data/canonical_face.bin.

Input: geometry_pipeline_metadata_landmarks.binarypb from the @mediapipe/face_mesh
npm package (Apache-2.0), a GeometryPipelineMetadata protobuf message whose
field 1 is the canonical Mesh3d: field 3 the vertex buffer (x, y, z, u, v per
point, 468 points), field 4 the index buffer (898 triangles). The wire format is
parsed by hand; packed and unpacked repeated fields are both accepted.

Conversion to our convention: positions in centimetres with x to the right,
y downwards and z away from the viewer (the model's y points up and its z
towards the viewer, so both are negated); texture coordinates with v counting
upwards from the chin (the model's v counts downwards, so v becomes 1 - v).

Output format (all little-endian):
  bytes 0..3    ASCII "VCF1"
  uint32        point count (468)
  uint32        triangle count (898)
  uint32        0 (reserved)
  point count x 5 float32: x, y, z, u, v
  triangle count x 3 uint16: vertex indices, triangles in the model's order

Usage: convert_canonical_face.py INPUT.binarypb OUTPUT.bin
"""
import struct
import sys

POINTS = 468
TRIANGLES = 898


def varint(buf, pos):
    value = 0
    shift = 0
    while True:
        b = buf[pos]
        pos += 1
        value |= (b & 0x7F) << shift
        if b < 0x80:
            return value, pos
        shift += 7


def fields(buf):
    """Yields (field number, wire type, value) of one message level."""
    pos = 0
    while pos < len(buf):
        key, pos = varint(buf, pos)
        number, wire = key >> 3, key & 7
        if wire == 0:
            value, pos = varint(buf, pos)
        elif wire == 1:
            value = buf[pos:pos + 8]
            pos += 8
        elif wire == 2:
            length, pos = varint(buf, pos)
            value = buf[pos:pos + length]
            pos += length
        elif wire == 5:
            value = buf[pos:pos + 4]
            pos += 4
        else:
            raise ValueError("unsupported wire type %d" % wire)
        yield number, wire, value


def parse_mesh(mesh):
    vertices = []
    indices = []
    for number, wire, value in fields(mesh):
        if number == 3:
            if wire == 5:
                vertices.append(struct.unpack("<f", value)[0])
            elif wire == 2:
                vertices.extend(struct.unpack("<%df" % (len(value) // 4), value))
        elif number == 4:
            if wire == 0:
                indices.append(value)
            elif wire == 2:
                pos = 0
                while pos < len(value):
                    v, pos = varint(value, pos)
                    indices.append(v)
    return vertices, indices


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    data = open(sys.argv[1], "rb").read()
    mesh = None
    for number, wire, value in fields(data):
        if number == 1 and wire == 2:
            mesh = value
    if mesh is None:
        sys.exit("no canonical mesh in " + sys.argv[1])
    vertices, indices = parse_mesh(mesh)
    if len(vertices) != POINTS * 5 or len(indices) != TRIANGLES * 3:
        sys.exit("unexpected mesh: %d vertex values, %d indices" % (len(vertices), len(indices)))
    if max(indices) >= POINTS:
        sys.exit("index out of range")

    points = []
    for i in range(POINTS):
        x, y, z, u, v = vertices[5 * i:5 * i + 5]
        points.append((x, -y, -z, u, 1.0 - v))

    # The rows that fix the convention; a wrong sign or v direction fails here.
    telling = {
        0: (0.0, 3.4064, -5.97951, 0.499977, 0.347466),
        1: (0.0, 1.12687, -7.4756, 0.500026, 0.452513),
        33: (-4.44586, -2.66399, -3.17342, 0.280098, 0.6244),
        263: (4.44586, -2.66399, -3.17342, 0.719902, 0.6244),
        152: (0.0, 9.40338, -4.26449, 0.499977, 0.045547),
        10: (0.0, -8.26178, -4.48154, 0.500023, 0.89295),
    }
    for i, want in telling.items():
        got = points[i]
        if any(abs(g - w) > 2e-5 for g, w in zip(got, want)):
            sys.exit("landmark %d is %s, expected %s" % (i, got, want))
    eye = sum((a - b) ** 2 for a, b in zip(points[33][:3], points[263][:3])) ** 0.5
    if abs(eye - 8.89172) > 1e-4:
        sys.exit("canonical eye distance %f" % eye)

    out = bytearray(b"VCF1")
    out += struct.pack("<III", POINTS, TRIANGLES, 0)
    for p in points:
        out += struct.pack("<5f", *p)
    out += struct.pack("<%dH" % len(indices), *indices)
    open(sys.argv[2], "wb").write(out)
    print("wrote %s: %d points, %d triangles" % (sys.argv[2], POINTS, TRIANGLES))


if __name__ == "__main__":
    main()
