// Two- and three-dimensional arrays as pointer tables over one zero-filled,
// contiguous block: row i of a 2-D array starts at cell i*cols of the block,
// element [i][j][k] of a 3-D array is block cell (i*rows + j)*cols + k, and
// the block is always reachable as table[0] (2-D) or table[0][0] (3-D).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The row table of a rows x cols array, or null when the size overflows or an
// allocation fails (nothing is kept then). A count of 0 still gives a valid
// table with one row pointer, to be released with Free2D.
std::int16_t** Alloc2D_Short(std::size_t rows, std::size_t cols);
int** Alloc2D_Int(std::size_t rows, std::size_t cols);
float** Alloc2D_Float(std::size_t rows, std::size_t cols);
double** Alloc2D_Double(std::size_t rows, std::size_t cols);
char** Alloc2D_Char(std::size_t rows, std::size_t cols);

// The top table of a planes x rows x cols array of doubles, or null when the
// size overflows or an allocation fails (nothing is kept then).
double*** Alloc3D_Double(std::size_t planes, std::size_t rows, std::size_t cols);

// Releases the block and the row table; nothing for null. A table whose first
// row pointer is null (block already gone) still has its table released.
template <class T>
void Free2D(T** table)
{
    if (!table) return;
    std::free(table[0]);
    std::free(table);
}
inline void Free2D(std::nullptr_t) {}

// Releases the block, the row tables and the top table; nothing for null.
// `planes` is the count the array was made with (kept for callers; the row
// tables are one allocation).
void Free3D(double*** table, int planes);
