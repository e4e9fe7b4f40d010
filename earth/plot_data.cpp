#include "earth/plot_data.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <stdexcept>

namespace {

std::size_t Size(int v) { return static_cast<std::size_t>(v); }

}  // namespace

void ZQ_PlotData::Rebuild_Variables()
{
    x_values_.assign(Size(column_capacity_), 0.0);
    x_var_ = ZQ_Var1D{};
    x_var_.AttachAuto(" ", " ", x_values_.data(), nullptr, column_capacity_, 0, 0, 0);
    column_ptrs_.assign(Size(column_capacity_), nullptr);
    column_vars_.assign(Size(column_capacity_), ZQ_Var1D{});
    for (std::size_t i = 0; i < column_ptrs_.size(); ++i) {
        column_ptrs_[i] = block_.data() + i * Size(row_capacity_);
        column_vars_[i].Attach("Null", " ", column_ptrs_[i], nullptr, row_capacity_, 0, 0, 50, 1, 0, 0);
        column_vars_[i].count = 0;
    }
}

int ZQ_PlotData::Resize(int columns, int rows)
{
    if (columns < 0 || rows < 0) return 0;
    if (columns != column_capacity_ || rows != row_capacity_) {
        std::size_t wanted = 0;
        if (__builtin_mul_overflow(Size(columns), Size(rows), &wanted)) return 0;
        if (block_.size() < wanted) {
            const int new_rows = std::max(rows, 100), new_columns = std::max(columns, 3);
            std::size_t values = 0;
            if (__builtin_mul_overflow(Size(new_rows), Size(new_columns), &values)) return 0;
            try {
                std::vector<double>(values, 0.0).swap(block_);
            } catch (const std::bad_alloc&) {
                return 0;
            } catch (const std::length_error&) {
                return 0;
            }
            row_counter = 0;
            row_capacity_ = new_rows;
            column_capacity_ = new_columns;
        } else if (column_capacity_ < columns) {
            row_capacity_ = static_cast<int>(block_.size() / Size(columns));
            column_capacity_ = columns;
        } else if (row_capacity_ < rows) {
            column_capacity_ = static_cast<int>(block_.size() / Size(rows));
            row_capacity_ = rows;
        }
        if (columns > 0 || rows > 0) Rebuild_Variables();
    }
    for (std::size_t i = 0; i < column_vars_.size(); ++i) {
        column_vars_[i].display_b = 2;
        column_vars_[i].log_mode = 0;
        std::fill_n(column_ptrs_[i], Size(row_capacity_), 0.0);
    }
    x_var_.Setup(0, 0, 0, " ", " ", 0);
    // A chain of linked sets may loop back on itself: visit each set once.
    std::vector<const ZQ_PlotData*> seen{this};
    for (ZQ_PlotData* linked = next; linked && std::find(seen.begin(), seen.end(), linked) == seen.end();
         linked = linked->next) {
        seen.push_back(linked);
        ZQ_PlotData* after = linked->next;
        linked->next = nullptr;
        linked->Resize(0, 0);
        linked->next = after;
    }
    return 1;
}
