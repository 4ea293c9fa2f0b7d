// A process-wide object in the library's own static storage that is never
// destroyed: destructors that run while the library unloads (or the process
// exits) may still use it, and since it is no heap block, nothing is lost when
// the library is unloaded. What it holds on the heap its owner gives back:
// containers drop their storage when their last entry goes.
#pragma once
#include <new>
#include <utility>

template <typename T>
class NeverDestroyed {
public:
    template <typename... Args>
    explicit NeverDestroyed(Args&&... args) {
        new (storage_) T(std::forward<Args>(args)...);
    }
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;

    T& Get() { return *std::launder(reinterpret_cast<T*>(storage_)); }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

// Gives a container's storage back once it is empty.
template <typename Container>
void ReleaseStorageWhenEmpty(Container& container) {
    if (container.empty()) Container().swap(container);
}
