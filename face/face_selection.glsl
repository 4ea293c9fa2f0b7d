// The slots after this frame's detections: a detection overlapping a tracked
// face belongs to it (and re-places it when it was weak); any other detection
// takes the lowest free slot below the face limit. Writes "Track".
uniform sampler2D FacePrev;
uniform sampler2D Sel0;
uniform sampler2D Sel1;
uniform int DetRan;
uniform int MaxFaces;
uniform int NCand;
uniform int Reset;
uniform float Thr;

const float kTaken = 0.2;

void main()
{
	int t = int(gl_FragCoord.x);
	int b = int(gl_FragCoord.y);
	bool isActive[8];
	bool weak[8];
	bool fresh[8];
	vec4 crop[8];
	for (int s = 0; s < 8; ++s) {
		isActive[s] = Reset == 0 && s < MaxFaces && texelFetch(FacePrev, ivec2(FACE_STATE, s), 0).x > 0.5;
		weak[s] = isActive[s] && texelFetch(FacePrev, ivec2(FACE_CHECKS, s), 0).w > 0.5;
		fresh[s] = false;
		crop[s] = texelFetch(FacePrev, ivec2(FACE_NEXT_CROP, s), 0);
	}
	if (DetRan == 1) {
		for (int c = 0; c < NCand; ++c) {
			vec4 cand = texelFetch(Sel0, ivec2(c, 0), 0);
			if (cand.x <= 0.0) continue;
			vec4 eyes = texelFetch(Sel1, ivec2(c, 0), 0);
			vec4 candCrop = vec4(cand.yz, 1.5 * cand.w, atan(eyes.w - eyes.y, eyes.z - eyes.x));
			bool taken = false;
			for (int s = 0; s < 8; ++s) {
				if (!isActive[s] || Overlap(cand.yzw, vec3(crop[s].xy, crop[s].z / 1.5)) <= kTaken) continue;
				taken = true;
				if (weak[s]) {
					crop[s] = candCrop;
					weak[s] = false;
				}
			}
			if (taken) continue;
			for (int s = 0; s < 8; ++s) {
				if (s < MaxFaces && !isActive[s]) {
					isActive[s] = true;
					fresh[s] = true;
					crop[s] = candCrop;
					break;
				}
			}
		}
	}
	if (!isActive[b]) {
		o = vec4(0.0);
	} else if (t == 0) {
		o = crop[b];
	} else {
		o = vec4(1.0, fresh[b] ? 1.0 : 0.0, fresh[b] ? 0.0 : texelFetch(FacePrev, ivec2(FACE_STATE, b), 0).z, 0.0);
	}
}
