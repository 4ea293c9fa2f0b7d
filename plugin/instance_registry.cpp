/*
 * Keeps one process-wide list of pointers it does not own, through which copies find each other.
 * An instance must unlist itself before it is destroyed, or lookups would follow a dangling
 * pointer.
 */
#include "plugin/instance_registry.h"

#include <algorithm>

#include "platform/never_destroyed.h"
#include "plugin/sharing_peer.h"

std::vector<SharingPeer*>& InstanceRegistry() {
    // Never destroyed: an instance deleted while the library unloads still unlists itself.
    static NeverDestroyed<std::vector<SharingPeer*>> registry;
    return registry.Get();
}

void ListInstance(SharingPeer* instance) {
    auto& list = InstanceRegistry();
    // Listing twice keeps one entry at its old place.
    if (std::find(list.begin(), list.end(), instance) == list.end()) list.push_back(instance);
}

void UnlistInstance(SharingPeer* instance) {
    auto& list = InstanceRegistry();
    list.erase(std::remove(list.begin(), list.end(), instance), list.end());
    ReleaseStorageWhenEmpty(list);
}

SharingPeer* FindInstance(uint32_t id) {
    for (SharingPeer* instance : InstanceRegistry())
        if (instance->Id() == id) return instance;
    return nullptr;
}
