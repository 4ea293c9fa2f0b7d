// Whether a face keeps its state on this frame instead of taking a new
// measurement.
//
// Repeated pictures: there is nothing new to measure. Once the picture has
// stood still for kStillRun frames, though, a face that has not settled is
// measured again on every frame, each run cropped from the last one's
// landmarks, until its smoothed landmarks have caught up with the measured
// ones (settled); from then on it holds. Face table column 5, x, carries the
// state: 0 a changed picture, 1 held on a repeat, 1.25 measured on a still
// picture and still moving, 2 settled on it (the beauty passes read every
// value above 0.5 as a repeated picture, which each of these is).
//
// Held frames: the driver held the mesh ("Hold"), or left it to the measure
// gate on a frame whose faces were still ("StillGate") and the gate found
// their look unchanged ("Gate" 0). Held faces move on with their predicted
// pose where the driver asks for it ("HoldMove"), and always after a still
// gate.
uniform sampler2D Gate;
uniform int Hold;
uniform int HoldMove;
uniform int StillGate;

const float kStillRunBits = 256.0;     // 2^kStillRun: the last 8 pictures repeated
const float kSettledState = 2.0;
const float kRefiningState = 1.25;

bool Settled(float state)
{
	return state > 1.75;
}

bool PictureRepeated(vec4 hist)
{
	return hist.x > 0.5;
}

bool StillRun(vec4 hist)
{
	return hist.x > 0.5 && hist.w >= 8.0 && mod(hist.z, kStillRunBits) == kStillRunBits - 1.0;
}

bool Refining(vec4 hist, sampler2D facePrev, int b)
{
	return StillRun(hist) && !Settled(texelFetch(facePrev, ivec2(FACE_CHECKS, b), 0).x);
}

// True when slot b keeps its state on this frame's picture.
bool HeldRepeat(sampler2D dup, sampler2D facePrev, int b)
{
	vec4 hist = texelFetch(dup, ivec2(0, 0), 0);
	return PictureRepeated(hist) && !Refining(hist, facePrev, b);
}

bool Held()
{
	return Hold == 1 || (StillGate == 1 && texelFetch(Gate, ivec2(0, 0), 0).x < 0.5);
}

bool HeldMoving()
{
	return HoldMove == 1 || StillGate == 1;
}
