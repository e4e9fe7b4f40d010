// Keyed storage, run-once flags and the unit streams. Locked, so two threads
// entering the library at once cannot lose a key or run a set-up twice.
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
void** g_cells = nullptr;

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
    std::lock_guard<std::recursive_mutex> lock(g_cell_lock);
    void* cell = nml_tsd_get(*key);
    if (cell != nullptr) return cell;
    cell = std::calloc(1, size);
    if (cell == nullptr) {
        nml_err_post(NML_TERMINAL, 200);
        return nullptr;
    }
    if (fill != nullptr) fill(cell);
    nml_tsd_set(*key, cell);
    return cell;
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
    // After a failed first allocation the table starts again at 64 slots.
    if (g_capacity == 0) g_capacity = 64;
    if (g_cells == nullptr) {
        g_cells = static_cast<void**>(std::calloc(g_capacity, sizeof(void*)));
        if (g_cells == nullptr) {
            g_capacity = 0;
            return 12;
        }
    }
    if (key <= 0 || static_cast<unsigned>(key) >= g_next_key) return 22;
    const auto k = static_cast<std::size_t>(key);
    if (k >= g_capacity) {
        std::size_t capacity = g_capacity;
        while (k >= capacity) capacity *= 2;
        auto* cells = static_cast<void**>(std::calloc(capacity, sizeof(void*)));
        if (cells == nullptr) return 12;
        std::memcpy(cells, g_cells, g_capacity * sizeof(void*));
        std::free(g_cells);
        g_cells = cells;
        g_capacity = capacity;
    }
    g_cells[k] = value;
    return 0;
}

void* nml_tsd_get(int key)
{
    std::lock_guard<std::mutex> lock(g_table_lock);
    if (g_cells == nullptr || key < 0 || static_cast<std::size_t>(key) >= g_capacity) return nullptr;
    return g_cells[key];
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
