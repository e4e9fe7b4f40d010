// Keyed storage, run-once flags and the unit streams. Changes are locked, so
// two threads entering the library at once cannot lose a key or run a
// set-up twice; reading a set cell takes no lock.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "numlib/core/keyed_cell.h"
#include "numlib/core/nml_error.h"
#include "numlib/core/nml_storage.h"

namespace {

std::mutex g_table_lock;
unsigned g_next_key = 1;
std::size_t g_capacity = 64;

// The cells of every key, read without the lock: a table that grows is
// copied into a new block that keeps the old one reachable and is then
// published, so a reader never meets freed memory. block[0] holds the
// capacity, block[1] the previous block, the cells follow.
std::atomic<void**> g_block{nullptr};
constexpr std::size_t kHeader = 2;

std::size_t Block_Capacity(void** block) { return reinterpret_cast<std::size_t>(block[0]); }

void** New_Block(std::size_t capacity, void** previous)
{
    auto** block = static_cast<void**>(std::calloc(kHeader + capacity, sizeof(void*)));
    if (block == nullptr) return nullptr;
    block[0] = reinterpret_cast<void*>(capacity);
    block[1] = previous;
    if (previous != nullptr) {
        std::memcpy(block + kHeader, previous + kHeader, Block_Capacity(previous) * sizeof(void*));
    }
    return block;
}

std::recursive_mutex g_once_lock;
std::recursive_mutex g_cell_lock;

struct UnitTable {
    FILE* streams[3];
};
int g_unit_flag = 0;
int g_unit_key = 0;

void l_unit_stream_free(void* cell) { std::free(cell); }
void l_unit_stream_key_init() { nml_tsd_key_new(&g_unit_key, l_unit_stream_free); }

void Fill_Unit_Table(void* cell)
{
    auto* table = static_cast<UnitTable*>(cell);
    table->streams[0] = stdin;
    table->streams[1] = stdout;
    table->streams[2] = stderr;
}

}  // namespace

void* nml::detail::Keyed_Cell(int* flag, void (*key_init)(), const int* key, std::size_t size,
                              void (*fill)(void*))
{
    nml_run_once(flag, key_init);
    void* cell = nml_tsd_get(*key);
    if (cell != nullptr) return cell;
    {
        std::lock_guard<std::recursive_mutex> lock(g_cell_lock);
        cell = nml_tsd_get(*key);
        if (cell != nullptr) return cell;
        cell = std::calloc(1, size);
        if (cell != nullptr) {
            if (fill != nullptr) fill(cell);
            nml_tsd_set(*key, cell);
            return cell;
        }
    }
    // Posted without the lock: the caller's error callback or printer may
    // leave by a long jump.
    nml_err_post(NML_TERMINAL, 200);
    return nullptr;
}

extern "C" {

int nml_tsd_key_new(int* key, void (*)(void*))
{
    std::lock_guard<std::mutex> lock(g_table_lock);
    *key = static_cast<int>(g_next_key++);
    return 0;
}

int nml_tsd_set(int key, void* value)
{
    std::lock_guard<std::mutex> lock(g_table_lock);
    void** block = g_block.load(std::memory_order_relaxed);
    // After a failed first allocation the table starts again at 64 slots.
    if (g_capacity == 0) g_capacity = 64;
    if (block == nullptr) {
        block = New_Block(g_capacity, nullptr);
        if (block == nullptr) {
            g_capacity = 0;
            return 12;
        }
        g_block.store(block, std::memory_order_release);
    }
    if (key <= 0 || static_cast<unsigned>(key) >= g_next_key) return 22;
    const auto k = static_cast<std::size_t>(key);
    if (k >= g_capacity) {
        std::size_t capacity = g_capacity;
        while (k >= capacity) capacity *= 2;
        void** grown = New_Block(capacity, block);
        if (grown == nullptr) return 12;
        block = grown;
        g_capacity = capacity;
        g_block.store(block, std::memory_order_release);
    }
    std::atomic_ref<void*>(block[kHeader + k]).store(value, std::memory_order_release);
    return 0;
}

void* nml_tsd_get(int key)
{
    void** block = g_block.load(std::memory_order_acquire);
    if (block == nullptr || key < 0 || static_cast<std::size_t>(key) >= Block_Capacity(block)) return nullptr;
    return std::atomic_ref<void*>(block[kHeader + static_cast<std::size_t>(key)]).load(std::memory_order_acquire);
}

int nml_run_once(int* flag, void (*function)(void))
{
    std::atomic_ref<int> done(*flag);
    if (done.load(std::memory_order_acquire) != 0) return 0;
    std::lock_guard<std::recursive_mutex> lock(g_once_lock);
    if (done.load(std::memory_order_relaxed) == 0) {
        function();
        done.store(1, std::memory_order_release);
    }
    return 0;
}

void nml_unit_stream(int unit, FILE** stream)
{
    auto* table = static_cast<UnitTable*>(nml::detail::Keyed_Cell(
        &g_unit_flag, l_unit_stream_key_init, &g_unit_key, sizeof(UnitTable), Fill_Unit_Table));
    if (table == nullptr) return;
    const int u = unit < 0 ? -unit : unit;
    if (u < 1 || u > 3) {
        nml_err_param_int(1, unit);
        nml_err_post(NML_TERMINAL, 12010);
        return;
    }
    if (unit > 0) {
        *stream = table->streams[u - 1];
    } else {
        table->streams[u - 1] = *stream;
    }
}

}  // extern "C"
