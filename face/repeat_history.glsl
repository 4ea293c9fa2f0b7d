// "Hist": (repeat, high, low, count). repeat = 1 when no grid sample changed
// against a valid previous grid; (high, low) is a 44-bit shift register of
// repeat flags, newest in bit 0, split into two 22-bit integers held exactly
// as floats; count is the number of valid bits.
uniform sampler2D Grid;
uniform sampler2D Hist;
uniform int PrevOk;

const float kHalfBits = 4194304.0;   // 2^22

void main()
{
	float changed = 0.0;
	for (int y = 0; y < kGridRows; ++y) changed += texelFetch(Grid, ivec2(kGridCols, y), 0).x;
	if (PrevOk != 1) {
		o = vec4(0.0, 0.0, 0.0, 1.0);
		return;
	}
	float repeat = changed == 0.0 ? 1.0 : 0.0;
	vec4 h = texelFetch(Hist, ivec2(0, 0), 0);
	float low = 2.0 * h.z + repeat;
	float carry = 0.0;
	if (low >= kHalfBits) {
		carry = 1.0;
		low -= kHalfBits;
	}
	float high = mod(2.0 * h.y + carry, kHalfBits);
	o = vec4(repeat, high, low, min(h.w + 1.0, float(kHistoryBits)));
}
