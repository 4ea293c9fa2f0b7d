// The direction in which this face's lips differ from its skin, in
// normalised chroma (Cb / Y, Cr / Y), from the current model (skin: SkinT
// texel 0, lips: texel 3), and the skin colour it starts from (origin).
// Without a model, the red chroma axis from zero. The lip statistics measure
// the lips' spread along it and the model update reads it back from the same
// model, so both agree.
vec2 LipAxis(vec4 skin, vec4 lips, out vec2 origin)
{
    bool skinKnown = skin.w > 0.5 && skin.z > 0.0;
    origin = skinKnown ? skin.xy : vec2(0.0);
    vec2 d = lips.xy - origin;
    return skinKnown && lips.z > 0.0 && length(d) > 1e-4 ? normalize(d) : vec2(0.0, 1.0);
}
