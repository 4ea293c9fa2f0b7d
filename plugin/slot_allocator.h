// Slot numbers stagger periodic work between instances. 63 is a shared
// overflow slot once slots 0..62 are taken.
#pragma once

int TakeSlot();
void ReleaseSlot(int slot);
