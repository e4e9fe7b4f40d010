// A table of plot columns: one block of rows x columns doubles, a plotting
// variable per column and an X variable over one value per column.
#pragma once

#include <string>
#include <vector>

#include "earth/plot_var1d.h"

class ZQ_PlotData {
public:
    // Empty: no block, no columns; Resize(0, 0) leaves it usable.
    ZQ_PlotData() = default;
    // The variables point into the object's own buffers.
    ZQ_PlotData(const ZQ_PlotData&) = delete;
    ZQ_PlotData& operator=(const ZQ_PlotData&) = delete;

    // Makes room for `columns` x `rows` (at least 3 columns and 100 rows when
    // a new block is needed; a big enough block is reshaped instead), then,
    // unless both are 0, rebuilds the X variable and a "Null" variable per
    // column. Zeroes every column, resets the X variable and does the same
    // (0, 0) on the linked sets. Returns 1; 0 for a negative size or one that
    // does not fit in memory, with the set unchanged.
    int Resize(int columns, int rows);

    double** GetColumns() { return column_ptrs_.empty() ? nullptr : column_ptrs_.data(); }
    ZQ_Var1D* GetColumnVars() { return column_vars_.empty() ? nullptr : column_vars_.data(); }
    ZQ_Var1D& GetXVar() { return x_var_; }
    double* GetXValues() { return x_values_.empty() ? nullptr : x_values_.data(); }
    int GetColumnCapacity() const { return column_capacity_; }
    int GetRowCapacity() const { return row_capacity_; }

    // Writes the title, the flags and, per column in use, its variable and
    // values as a binary file (little-endian). It replaces the file at `path`
    // (the file a link leads to) only once complete: a failed save leaves it
    // as it was, and a path to something other than a regular file is
    // refused. Returns 1; 0 with *error, when given, naming the file when it
    // cannot be written.
    int Save(const std::string& path, std::string* error = nullptr) const;
    // Reads what Save wrote. Returns 1; 0 with *error, when given, naming the
    // file and the fault, and the set unchanged, when the file cannot be read
    // or is damaged, or when its columns are so uneven that the block would
    // exceed 2^20 values and four times the values the file holds.
    int Load(const std::string& path, std::string* error = nullptr);

    int columns_used = 0;
    int row_counter = 0;  // reset when the block is reallocated
    std::string title;
    int filled = 0;                // set by the plot producers
    ZQ_PlotData* next = nullptr;  // a further set, not owned

private:
    void Rebuild_Variables();

    int column_capacity_ = 0;
    int row_capacity_ = 0;
    std::vector<double> block_;
    std::vector<double*> column_ptrs_;
    std::vector<double> x_values_;
    std::vector<ZQ_Var1D> column_vars_;
    ZQ_Var1D x_var_;
};
