// Every GL-ready instance of the process, in the order they became ready.
// Touched only from the hosts' render thread.
#pragma once
#include <cstdint>
#include <vector>

class SharingPeer;

std::vector<SharingPeer*>& InstanceRegistry();
void ListInstance(SharingPeer* instance);
void UnlistInstance(SharingPeer* instance);
SharingPeer* FindInstance(uint32_t id);
