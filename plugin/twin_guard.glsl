// Same-frame guard of an instance that uses another instance's face results:
// true when this frame's picture comparison says the two pictures differ.
uniform sampler2D TwinM;   // match reduction: texel 0 x largest difference, texel 3 x clearly differing samples
uniform int TwinGuard;     // 0 off, 1 any difference counts, 2 more than TwinCut samples count
uniform float TwinCut;

bool TwinOther()
{
    if (TwinGuard == 1) return texelFetch(TwinM, ivec2(0, 0), 0).x > 0.0;
    if (TwinGuard == 2) return texelFetch(TwinM, ivec2(3, 0), 0).x > TwinCut;
    return false;
}
