// One whole segmentation run, all 59 layers in one go: the cost the body skin
// spreads over eight frames. Median milliseconds over runs (after one warm-up
// run), bounded by glFinish; -1 when the network cannot be built, 0 for no runs.
#pragma once

double SegmentationRunMs(int runs);
