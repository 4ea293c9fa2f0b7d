// Skin model update: per face slot, this person's skin colour (mean and
// covariance of normalised chroma, mean luma) and the camera noise, blended
// with the previous model, and the colour of this person's lips under the
// same light. One texel per column: 0 mean, 1 covariance, 2 noise, 3 lips.
uniform sampler2D Sum0;
uniform sampler2D Sum1;
uniform sampler2D Sum2;
uniform sampler2D Sum3;
uniform sampler2D Prev;
uniform int PrevOk;
uniform float Rate;

out vec4 model;

float QuarterQuantile(float hist[32], float total)
{
    float acc = 0.0;
    for (int k = 0; k < 32; ++k) {
        acc += hist[k];
        if (acc >= 0.25 * total) return exp(-6.9 + (float(k) + 0.5) * 0.2);
    }
    return exp(-6.9 + 31.5 * 0.2);
}

int LogBin(float value) { return int(clamp(floor((log(max(value, 1e-4)) + 6.9) / 0.2), 0.0, 31.0)); }

// The typical noise of the quietest quarter of the blocks of slot b: the
// history difference of a still skin point and the luma and chroma sigmas.
vec4 NoiseEstimate(int b, vec4 history)
{
    float hd[32];
    float hy[32];
    float hc[32];
    for (int k = 0; k < 32; ++k) {
        hd[k] = 0.0;
        hy[k] = 0.0;
        hc[k] = 0.0;
    }
    float total = 0.0;
    for (int j = 0; j < SLOT_STATISTICS_RES; ++j) {
        for (int i = 0; i < SLOT_STATISTICS_RES; ++i) {
            vec4 s = texelFetch(Sum2, ivec2(i, SLOT_STATISTICS_RES * b + j), 0);
            if (s.w < 2.0) continue;
            hd[LogBin(s.x / s.w)] += s.w;
            hy[LogBin(s.y / s.w)] += s.w;
            hc[LogBin(s.z / s.w)] += s.w;
            total += s.w;
        }
    }
    if (total < 12.0) return history.w > 0.5 ? history : vec4(0.0);
    // |N(0, s)| minus its four neighbours' mean averages 0.892 s for one channel
    // and 1.40 s for the two chroma channels; the quietest quarter reads ~15 % low.
    vec4 estimate = vec4(QuarterQuantile(hd, total), QuarterQuantile(hy, total) * 1.15 / 0.892,
                         QuarterQuantile(hc, total) * 1.15 / 1.40, 1.0);
    if (history.w > 0.5) return vec4(mix(history.xyz, estimate.xyz, Rate), 1.0);
    return estimate;
}

// The lips of slot b: their mean normalised chroma, mean luma and spread
// (the standard deviation of their normalised chroma along the direction in
// which they differ from the skin: how far towards the skin this person's
// lips reach), learnt like the skin colour: from a trusted mesh only,
// blended into the previous value. current0 and current3 are the current
// model's texels 0 and 3 (zero when none exists), which the statistics
// measured against. A luma of zero means no lip colour is known.
vec4 LipModel(int b, vec4 current0, vec4 current3, vec4 previous, float trust)
{
    vec4 s3 = vec4(0.0);
    float sy = 0.0;
    for (int j = 0; j < SLOT_STATISTICS_RES; ++j) {
        for (int i = 0; i < SLOT_STATISTICS_RES; ++i) {
            ivec2 at = ivec2(i, SLOT_STATISTICS_RES * b + j);
            s3 += texelFetch(Sum3, at, 0);
            sy += texelFetch(Sum1, at, 0).w;
        }
    }
    bool known = previous.z > 0.0;
    if (s3.x < 8.0 || trust <= 0.0 || (!known && trust < 0.5)) return previous;
    vec2 mu = s3.yz / s3.x;
    vec2 origin;
    vec2 axis = LipAxis(current0, current3, origin);
    float along = dot(mu - origin, axis);
    vec4 lip = vec4(mu, sy / s3.x, sqrt(max(s3.w / s3.x - along * along, 0.0)));
    return known ? mix(previous, lip, Rate * trust) : lip;
}

void main()
{
    ivec2 q = ivec2(gl_FragCoord.xy);
    int column = q.x;
    int b = q.y;
    model = vec4(0.0);
    // A slot above the atlas rows has no statistics yet: its face gets a
    // model once the rows grow to hold it.
    if (!Active(b) || b >= B) return;

    vec4 p0 = texelFetch(Prev, ivec2(0, b), 0);
    vec4 p1 = texelFetch(Prev, ivec2(1, b), 0);
    vec4 p2 = texelFetch(Prev, ivec2(2, b), 0);
    vec4 p3 = texelFetch(Prev, ivec2(3, b), 0);
    bool isNew = texelFetch(FaceT, ivec2(FACE_STATE, b), 0).w >= 0.5;
    bool prevOk = PrevOk != 0 && p0.w > 0.5 && !isNew;
    bool repeat = texelFetch(FaceT, ivec2(FACE_CHECKS, b), 0).x > 0.5;
    if (prevOk && repeat) {
        model = column == 0 ? p0 : (column == 1 ? p1 : (column == 2 ? p2 : p3));
        return;
    }
    // Only a mesh that sits on the face teaches the model: on a profile or a
    // doubtful reading the sample areas would lie on hair or background.
    float trust = smoothstep(0.6, 1.0, Geo(b));

    if (column == 2) {
        bool noiseHistory = PrevOk != 0 && !isNew && p2.w > 0.5;
        vec4 nz2 = NoiseEstimate(b, noiseHistory ? p2 : vec4(0.0));
        if (nz2.w > 0.5) {
            if (p2.w > 0.5) model = vec4(mix(p2.xyz, nz2.xyz, trust), 1.0);
            else model = trust > 0.5 ? nz2 : vec4(0.0);
        } else {
            // The noise belongs to the camera, not to the face: it stays known
            // across a new face until a new measurement arrives.
            model = p2.w > 0.5 ? p2 : vec4(0.0);
        }
        return;
    }

    if (column == 3) {
        vec4 current0 = PrevOk != 0 ? p0 : vec4(0.0);
        vec4 current3 = PrevOk != 0 ? p3 : vec4(0.0);
        model = LipModel(b, current0, current3, prevOk ? p3 : vec4(0.0), trust);
        return;
    }

    vec4 s0 = vec4(0.0);
    vec4 s1 = vec4(0.0);
    for (int j = 0; j < SLOT_STATISTICS_RES; ++j) {
        for (int i = 0; i < SLOT_STATISTICS_RES; ++i) {
            s0 += texelFetch(Sum0, ivec2(i, SLOT_STATISTICS_RES * b + j), 0);
            s1 += texelFetch(Sum1, ivec2(i, SLOT_STATISTICS_RES * b + j), 0);
        }
    }
    if (s0.x < 20.0 || trust <= 0.0) {
        if (prevOk) model = column == 0 ? p0 : p1;
        return;
    }
    if (!prevOk && trust < 0.5) return;
    vec2 mu = s0.yz / s0.x;
    float my = s0.w / s0.x;
    vec3 cv = s1.xyz / s0.x - vec3(mu.x * mu.x, mu.y * mu.y, mu.x * mu.y);
    cv.xy = max(cv.xy, vec2(0.0));
    if (prevOk) {
        float rt = Rate * trust;
        mu = mix(p0.xy, mu, rt);
        my = mix(p0.z, my, rt);
        cv = mix(p1.xyz, cv, rt);
    }
    model = column == 0 ? vec4(mu, my, 1.0) : vec4(cv, s0.x);
}
