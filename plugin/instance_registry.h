// Every GL-ready instance of the process, in the order they became ready.
// Touched only from the hosts' render thread.
#pragma once
#include <cstdint>
#include <vector>

class Velvora;

std::vector<Velvora*>& InstanceRegistry();
void ListInstance(Velvora* instance);
void UnlistInstance(Velvora* instance);
Velvora* FindInstance(uint32_t id);
