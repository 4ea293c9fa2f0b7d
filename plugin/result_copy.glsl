// Shows a finished result texel for texel ("Src"); with "Check" set, falls
// back to the own picture ("Host") when this frame's comparison ("Match")
// found the two pictures different.
uniform sampler2D Src;
uniform sampler2D Host;
uniform sampler2D Match;
uniform vec4 Vp;
uniform int Check;
out vec4 o;

void main()
{
	ivec2 p = ivec2(gl_FragCoord.xy) - ivec2(Vp.xy);
	if (Check != 0 && texelFetch(Match, ivec2(0, 0), 0).x > 0.0) o = texelFetch(Host, p, 0);
	else o = texelFetch(Src, p, 0);
}
