// Rotated squares (cx, cy, side, angle) over the host picture, in picture
// pixels (origin top-left, y down), and the crop sampler that reads them.
vec2 Rot(vec2 v, float a)
{
	float c = cos(a), s = sin(a);
	return vec2(v.x * c - v.y * s, v.x * s + v.y * c);
}

// Square (cx, cy, side, angle): local (u, v) in 0..1 to picture pixels.
vec2 SquareToPicture(vec4 sq, vec2 local)
{
	return sq.xy + Rot((local - 0.5) * sq.z, sq.w);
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
