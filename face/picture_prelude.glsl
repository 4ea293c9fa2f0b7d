#version 410 core
// Shared start of every face-AI fragment shader: the host picture in picture
// pixels (origin top-left, y down), colour helpers and the square crop samplers.
uniform sampler2D Host;
uniform vec2 MaxUV;
uniform vec2 ImgSize;
in vec2 uv01;
layout(location = 0) out vec4 o;

const float kPi = 3.14159265358979;

// The host picture at picture pixel p; clamped to the texel centres and
// scaled so that only the used part of a padded host texture is read.
vec4 HostAt(vec2 p)
{
	vec2 t = vec2(p.x / ImgSize.x, 1.0 - p.y / ImgSize.y);
	t = clamp(t, 0.5 / ImgSize, 1.0 - 0.5 / ImgSize);
	return texture(Host, t * MaxUV);
}

vec3 Straight(vec4 c)
{
	return c.a > 1e-4 ? clamp(c.rgb / c.a, 0.0, 1.0) : vec3(0.0);
}

vec2 Rot(vec2 v, float a)
{
	float c = cos(a), s = sin(a);
	return vec2(v.x * c - v.y * s, v.x * s + v.y * c);
}

// Square (cx, cy, side, angle): local (u, v) in 0..1 to picture pixels and back.
vec2 SquareToPicture(vec4 sq, vec2 local)
{
	return sq.xy + Rot((local - 0.5) * sq.z, sq.w);
}

vec2 PictureToSquare(vec4 sq, vec2 p)
{
	return Rot(p - sq.xy, -sq.w) / sq.z + 0.5;
}

// Mean straight colour of the square's picture area under one pixel of an
// n x n image at local point 'local': up to 4 x 4 taps when the square is
// shrunk. repeatEdge: taps beyond the picture take the nearest edge texel;
// otherwise they count as black.
vec3 BoxCrop(vec4 sq, vec2 local, float n, bool repeatEdge)
{
	float f = sq.z / n;
	int taps = int(clamp(ceil(f / 1.5), 1.0, 4.0));
	vec3 sum = vec3(0.0);
	for (int j = 0; j < taps; ++j) {
		for (int i = 0; i < taps; ++i) {
			vec2 offset = (vec2(i, j) + 0.5) / float(taps) - 0.5;
			vec2 p = SquareToPicture(sq, local + offset / n);
			bool outside = p.x < 0.0 || p.y < 0.0 || p.x > ImgSize.x || p.y > ImgSize.y;
			if (!repeatEdge && outside) continue;
			sum += Straight(HostAt(p));
		}
	}
	return sum / float(taps * taps);
}
