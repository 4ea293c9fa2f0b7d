// A face measured again on a still picture: settled once the smoothed
// landmarks have caught up with the measured ones, else still refining.
float SettleState(int b)
{
	float unit = max(distance(LandmarkAt(LmRaw, 33, b).xy, LandmarkAt(LmRaw, 263, b).xy), 1.0);
	float apart = 0.0;
	for (int i = 0; i < 468; ++i) apart += distance(LandmarkAt(Lm, i, b).xy, LandmarkAt(LmRaw, i, b).xy);
	return apart / (468.0 * unit) < kSettleTolerance ? kSettledState : kRefiningState;
}
