#include "imagefile/core/block_registry.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>

namespace {

std::mutex& Registry_Lock()
{
    static std::mutex lock;
    return lock;
}

// Start address -> size of every live block.
std::map<uintptr_t, size_t>& Registry()
{
    static std::map<uintptr_t, size_t> blocks;
    return blocks;
}

}  // namespace

void* Allocate_Block(size_t size)
{
    void* block = std::calloc(1, size ? size : 1);
    if (!block) return nullptr;
    std::lock_guard<std::mutex> hold(Registry_Lock());
    try {
        Registry()[reinterpret_cast<uintptr_t>(block)] = size;
    } catch (...) {
        std::free(block);
        return nullptr;
    }
    return block;
}

bool Free_Block(void* block)
{
    std::lock_guard<std::mutex> hold(Registry_Lock());
    auto it = Registry().find(reinterpret_cast<uintptr_t>(block));
    if (it == Registry().end()) return false;
    Registry().erase(it);
    std::free(block);
    return true;
}

bool Is_Live_Range(const void* pointer, size_t length)
{
    const uintptr_t p = reinterpret_cast<uintptr_t>(pointer);
    std::lock_guard<std::mutex> hold(Registry_Lock());
    auto it = Registry().upper_bound(p);
    if (it == Registry().begin()) return false;
    --it;
    const uintptr_t offset = p - it->first;
    return offset <= it->second && length <= it->second - offset;
}
