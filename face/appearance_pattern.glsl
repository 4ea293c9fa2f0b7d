// The appearance pattern of a face: the mean luma of 4 x 4 samples around 24
// landmarks spread over the eyes, brows, nose, mouth and cheeks, r apart, r
// being 7 % of the eye distance. Consecutive patterns tell a face that moved
// from one that was cut away or covered.
const int kPatternPoints[24] = int[24](33, 133, 263, 362, 159, 145, 386, 374, 105, 334, 66, 296, 70, 300,
                                       1, 168, 6, 98, 327, 61, 291, 0, 205, 425);

float PatternLuma(vec2 p, float r)
{
	float sum = 0.0;
	for (int y = 0; y < 4; ++y)
		for (int x = 0; x < 4; ++x)
			sum += dot(Straight(HostAt(p + (vec2(x, y) - 1.5) * r / 1.5)), vec3(0.299, 0.587, 0.114));
	return sum / 16.0;
}
