#include "imagefile/core/block_registry.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>

namespace {

// glibc's largest mmap threshold on 64-bit systems: malloc maps every block
// of this size or more freshly and unmaps it when it is freed.
constexpr size_t kMappedBlockBytes = size_t{32} << 20;
constexpr size_t kHugePage = size_t{2} << 20;

struct Block {
    size_t size;    // bytes asked for
    size_t mapped;  // bytes of our own mapping, 0 for a calloc'd block
};

std::mutex& Registry_Lock()
{
    static std::mutex lock;
    return lock;
}

// Start address -> every live block.
std::map<uintptr_t, Block>& Registry()
{
    static std::map<uintptr_t, Block> blocks;
    return blocks;
}

// A zero-filled mapping of `length` bytes (a multiple of 2 MiB) that the
// kernel may back with 2 MiB pages; null when it cannot be had.
void* Map_Block(size_t length)
{
    void* block = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return nullptr;
    // Only a hint: without transparent huge pages the block stays as it is.
    madvise(block, length, MADV_HUGEPAGE);
    return block;
}

void Release(void* block, const Block& b)
{
    if (b.mapped)
        munmap(block, b.mapped);
    else
        std::free(block);
}

}  // namespace

void* Allocate_Block(size_t size)
{
    Block b{size, 0};
    void* block = nullptr;
    if (size >= kMappedBlockBytes && size <= SIZE_MAX - kHugePage) {
        b.mapped = (size + kHugePage - 1) / kHugePage * kHugePage;
        block = Map_Block(b.mapped);
        // Where the rounded mapping does not fit (an address-space limit),
        // malloc may still find the bytes asked for.
        if (!block) b.mapped = 0;
    }
    if (!block) block = std::calloc(1, size ? size : 1);
    if (!block) return nullptr;
    std::lock_guard<std::mutex> hold(Registry_Lock());
    try {
        Registry()[reinterpret_cast<uintptr_t>(block)] = b;
    } catch (...) {
        Release(block, b);
        return nullptr;
    }
    return block;
}

bool Free_Block(void* block)
{
    Block b{};
    {
        std::lock_guard<std::mutex> hold(Registry_Lock());
        auto it = Registry().find(reinterpret_cast<uintptr_t>(block));
        if (it == Registry().end()) return false;
        b = it->second;
        Registry().erase(it);
    }
    // Unmapping a large block takes a while: other threads need not wait.
    Release(block, b);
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
    return offset <= it->second.size && length <= it->second.size - offset;
}
