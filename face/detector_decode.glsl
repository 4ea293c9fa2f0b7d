// One texel per anchor and detector row: "Dec0" = (score, cx, cy, size) and
// "Dec1" = (right eye xy, left eye xy), all in picture pixels.
uniform sampler2D Cls16;
uniform sampler2D Cls8;
uniform sampler2D Reg16;
uniform sampler2D Reg8;
layout(location = 1) out vec4 o1;

void main()
{
	int a = int(gl_FragCoord.x);
	int b = int(gl_FragCoord.y);
	int grid, j, cell;
	if (a < 512) {
		grid = 16;
		j = a % 2;
		cell = a / 2;
	} else {
		grid = 8;
		j = (a - 512) % 6;
		cell = (a - 512) / 6;
	}
	ivec2 g = ivec2(cell % grid, cell / grid);
	int row = b * grid + g.y;
	float logit;
	vec4 r0, r1;
	// Channel k of cell g sits in texel ((k / 4) * grid + g.x, row), lane k % 4;
	// anchor j's 16 regression values are the four slices from 4j.
	if (grid == 16) {
		logit = texelFetch(Cls16, ivec2(g.x, row), 0)[j];
		r0 = texelFetch(Reg16, ivec2((4 * j) * 16 + g.x, row), 0);
		r1 = texelFetch(Reg16, ivec2((4 * j + 1) * 16 + g.x, row), 0);
	} else {
		logit = texelFetch(Cls8, ivec2((j / 4) * 8 + g.x, row), 0)[j % 4];
		r0 = texelFetch(Reg8, ivec2((4 * j) * 8 + g.x, row), 0);
		r1 = texelFetch(Reg8, ivec2((4 * j + 1) * 8 + g.x, row), 0);
	}
	vec2 anchor = (vec2(g) + 0.5) / float(grid);
	vec4 tile = DetectorTile(b);
	float score = tile.z > 0.0 ? 1.0 / (1.0 + exp(-clamp(logit, -80.0, 80.0))) : 0.0;
	vec2 centre = tile.xy + Rot((r0.xy / 128.0 + anchor - 0.5) * tile.z, tile.w);
	float size = max(r0.z, r0.w) / 128.0 * tile.z;
	vec2 eye0 = tile.xy + Rot((r1.xy / 128.0 + anchor - 0.5) * tile.z, tile.w);
	vec2 eye1 = tile.xy + Rot((r1.zw / 128.0 + anchor - 0.5) * tile.z, tile.w);
	o = vec4(score, centre, size);
	o1 = vec4(eye0, eye1);
}
