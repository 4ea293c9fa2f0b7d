// The values an sRGB-encoded host texture stores, as an 8-bit linear texture
// holds them: a texel fetch decodes sRGB whatever the texture's settings, so
// the decoded colour is encoded again, which gives back each stored byte
// exactly. Alpha is stored linear and comes through as it is.
uniform sampler2D Host;
out vec4 o;

vec3 SrgbEncoded(vec3 c)
{
	vec3 low = c * 12.92;
	vec3 high = 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055;
	return mix(high, low, lessThanEqual(c, vec3(0.0031308)));
}

void main()
{
	vec4 texel = texelFetch(Host, ivec2(gl_FragCoord.xy), 0);
	o = vec4(SrgbEncoded(clamp(texel.rgb, 0.0, 1.0)), texel.a);
}
