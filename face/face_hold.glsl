// A face on a frame that measured nothing (a repeated picture, or the mesh
// held): the row goes on from the last one; a held face that moves on with its
// predicted pose takes the pose's place (tile, eyes, angle, turned by turnBy
// and moved by move). Writes every column.
void HoldFace(bool repeat, bool poseOk, vec2 tile, vec2 eyes, float faceHeight, float s, float angle, vec2 move,
              float turnBy, float fps)
{
	for (int k = 0; k < 14; ++k) col[k] = prev[k];
	col[1].z += 1.0;
	col[5] = vec4(repeat ? (Settled(prev[5].x) ? kSettledState : 1.0) : 0.0, prev[5].y, 1.0, prev[5].w);
	if (!repeat && HeldMoving() && poseOk) {
		col[2] = vec4(tile, 2.5 * faceHeight, angle);
		col[3] = vec4(eyes, s * CanonEye, angle);
		if (prev[0].z > 0.0) col[0] = vec4(prev[0].xy + move, prev[0].z, prev[0].w + turnBy);
		col[4].zw += move;
	}
	if (prev[1].y >= PresenceThr) col[4].y = min(1.0, prev[4].y + 8.0 / fps);
	else if (prev[5].w > kCoast) col[4].y = max(0.0, prev[4].y - 6.0 / fps);
	col[6].x = TrustStep(prev[6].x, prev[6].w, fps);
}
