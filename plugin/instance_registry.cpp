#include "plugin/instance_registry.h"

#include <algorithm>

#include "platform/never_destroyed.h"
#include "plugin/velvora.h"

std::vector<Velvora*>& InstanceRegistry() {
    // Never destroyed: an instance deleted while the library unloads still unlists itself.
    static NeverDestroyed<std::vector<Velvora*>> registry;
    return registry.Get();
}

void ListInstance(Velvora* instance) {
    auto& list = InstanceRegistry();
    if (std::find(list.begin(), list.end(), instance) == list.end()) list.push_back(instance);
}

void UnlistInstance(Velvora* instance) {
    auto& list = InstanceRegistry();
    list.erase(std::remove(list.begin(), list.end(), instance), list.end());
    ReleaseStorageWhenEmpty(list);
}

Velvora* FindInstance(uint32_t id) {
    for (Velvora* instance : InstanceRegistry())
        if (instance->Id() == id) return instance;
    return nullptr;
}
