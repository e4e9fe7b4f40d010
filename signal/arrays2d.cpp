#include "signal/arrays2d.h"

#include <limits>

namespace {

// a * b, or false when the product does not fit size_t.
bool Multiply(std::size_t a, std::size_t b, std::size_t* product)
{
    if (b != 0 && a > std::numeric_limits<std::size_t>::max() / b) return false;
    *product = a * b;
    return true;
}

// Element and pointer counts of at least one each, so a zero-sized array is
// still a valid, freeable table whose [0] is the block.
template <class T>
T** Alloc2D(std::size_t rows, std::size_t cols)
{
    std::size_t cells = 0, bytes = 0;
    if (!Multiply(rows, cols, &cells) || !Multiply(cells > 0 ? cells : 1, sizeof(T), &bytes)) return nullptr;
    std::size_t table_rows = rows > 0 ? rows : 1;
    if (table_rows > std::numeric_limits<std::size_t>::max() / sizeof(T*)) return nullptr;
    T* block = static_cast<T*>(std::calloc(1, bytes));
    T** table = static_cast<T**>(std::calloc(table_rows, sizeof(T*)));
    if (!block || !table) {
        std::free(block);
        std::free(table);
        return nullptr;
    }
    for (std::size_t i = 0; i < table_rows; ++i) table[i] = block + (i < rows ? i * cols : 0);
    return table;
}

}  // namespace

std::int16_t** Alloc2D_Short(std::size_t rows, std::size_t cols) { return Alloc2D<std::int16_t>(rows, cols); }
int** Alloc2D_Int(std::size_t rows, std::size_t cols) { return Alloc2D<int>(rows, cols); }
float** Alloc2D_Float(std::size_t rows, std::size_t cols) { return Alloc2D<float>(rows, cols); }
double** Alloc2D_Double(std::size_t rows, std::size_t cols) { return Alloc2D<double>(rows, cols); }
char** Alloc2D_Char(std::size_t rows, std::size_t cols) { return Alloc2D<char>(rows, cols); }

double*** Alloc3D_Double(std::size_t planes, std::size_t rows, std::size_t cols)
{
    // A 2-D array of planes*rows rows already has the 3-D layout; the top
    // table points at every rows-th row pointer (its [0] is that row table).
    std::size_t row_count = 0;
    if (!Multiply(planes, rows, &row_count)) return nullptr;
    double** row_table = Alloc2D<double>(row_count, cols);
    if (!row_table) return nullptr;
    std::size_t top = planes > 0 ? planes : 1;
    double*** table = static_cast<double***>(std::calloc(top, sizeof(double**)));
    if (!table) {
        Free2D(row_table);
        return nullptr;
    }
    for (std::size_t i = 0; i < top; ++i) table[i] = row_table + (i < planes ? i * rows : 0);
    return table;
}

void Free3D(double*** table, int /*planes*/)
{
    if (!table) return;
    Free2D(table[0]);
    std::free(table);
}
