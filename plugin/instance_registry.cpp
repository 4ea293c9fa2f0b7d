#include "plugin/instance_registry.h"

#include <algorithm>

#include "plugin/velvora.h"

std::vector<Velvora*>& InstanceRegistry() {
    static auto* registry = new std::vector<Velvora*>;
    return *registry;
}

void ListInstance(Velvora* instance) {
    auto& list = InstanceRegistry();
    if (std::find(list.begin(), list.end(), instance) == list.end()) list.push_back(instance);
}

void UnlistInstance(Velvora* instance) {
    auto& list = InstanceRegistry();
    list.erase(std::remove(list.begin(), list.end(), instance), list.end());
}

Velvora* FindInstance(uint32_t id) {
    for (Velvora* instance : InstanceRegistry())
        if (instance->Id() == id) return instance;
    return nullptr;
}
