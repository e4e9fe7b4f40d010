// The plot-data file: "QVPLOT1\n", the title, the columns in use and the
// filled flag, then the X variable and each column's variable, each with its
// values; little-endian, texts as a byte count and the bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "earth/plot_bytes.h"
#include "earth/plot_data.h"
#include "wavedata/replacing_file.h"

namespace {

constexpr char kMagic[] = "QVPLOT1\n";
constexpr std::size_t kMagicBytes = 8;
// Two empty texts, three doubles, six ints and the value count.
constexpr std::size_t kSmallestVariable = 2 * 4 + 3 * 8 + 6 * 4 + 4;
// A table up to this many cells (8 MB) loads whatever its shape; a larger one
// must fill at least one cell in kCellsPerValue, so that a load takes memory
// in proportion to the values present.
constexpr std::size_t kAnyShapeCells = std::size_t{1} << 20;
constexpr std::size_t kCellsPerValue = 4;

struct Stored_Variable {
    ZQ_Var1D attributes;
    std::vector<double> values;
};

void Put_Variable(std::string& out, const ZQ_Var1D& v, const double* values, int count)
{
    plot_bytes::Put_Text(out, v.name);
    plot_bytes::Put_Text(out, v.unit);
    for (double d : {v.min, v.max, v.scale}) plot_bytes::Put_F64(out, d);
    for (int i : {int{v.kind}, int{v.log_mode}, int{v.display_a}, int{v.display_b}, v.flags, v.id})
        plot_bytes::Put_I32(out, i);
    plot_bytes::Put_I32(out, count);
    for (int i = 0; i < count; ++i) plot_bytes::Put_F64(out, values[i]);
}

bool Fits_Int16(std::int32_t v)
{
    return v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max();
}

// One variable; "" or what is wrong. The value count is checked against the
// bytes left before anything is allocated.
std::string Read_Variable(plot_bytes::Reader& in, Stored_Variable* v)
{
    ZQ_Var1D& a = v->attributes;
    a.name = in.Text();
    a.unit = in.Text();
    a.min = in.F64();
    a.max = in.F64();
    a.scale = in.F64();
    const std::int32_t kind = in.I32(), log_mode = in.I32(), display_a = in.I32(), display_b = in.I32();
    a.flags = in.I32();
    a.id = in.I32();
    const std::int32_t count = in.I32();
    if (!in.Ok()) return "ends inside a variable";
    if (kind != 0) return "variable \"" + a.name + "\" is not real-valued";
    if (!Fits_Int16(log_mode) || !Fits_Int16(display_a) || !Fits_Int16(display_b))
        return "variable \"" + a.name + "\" has a setting out of range";
    a.log_mode = static_cast<std::int16_t>(log_mode);
    a.display_a = static_cast<std::int16_t>(display_a);
    a.display_b = static_cast<std::int16_t>(display_b);
    if (count < 0 || static_cast<std::size_t>(count) > in.Left() / 8)
        return "variable \"" + a.name + "\" claims " + std::to_string(count) + " values, more than the file holds";
    v->values.resize(static_cast<std::size_t>(count));
    for (double& d : v->values) d = in.F64();
    return "";
}

void Restore_Variable(const Stored_Variable& from, ZQ_Var1D* to, double* values)
{
    const ZQ_Var1D& a = from.attributes;
    to->name = a.name;
    to->unit = a.unit;
    to->min = a.min;
    to->max = a.max;
    to->scale = a.scale;
    to->log_mode = a.log_mode;
    to->display_a = a.display_a;
    to->display_b = a.display_b;
    to->flags = a.flags;
    to->id = a.id;
    to->count = static_cast<int>(from.values.size());
    std::copy(from.values.begin(), from.values.end(), values);
    to->ComputePlotValues(0, 0);
}

}  // namespace

int ZQ_PlotData::Save(const std::string& path, std::string* error) const
{
    const int columns = std::clamp(columns_used, 0, column_capacity_);
    std::string out(kMagic, kMagicBytes);
    plot_bytes::Put_Text(out, title);
    plot_bytes::Put_I32(out, columns);
    plot_bytes::Put_I32(out, filled);
    Put_Variable(out, x_var_, x_values_.data(), std::min(x_var_.Used(), columns));
    for (int i = 0; i < columns; ++i) {
        const ZQ_Var1D& v = column_vars_[static_cast<std::size_t>(i)];
        Put_Variable(out, v, column_ptrs_[static_cast<std::size_t>(i)], v.Used());
    }
    // Written beside the file and renamed over it, so a failed save keeps
    // the old one.
    Replacing_File file(path);
    std::FILE* f = file.Open();
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || !file.Commit()) {
        if (error) *error = path + ": cannot be written";
        return 0;
    }
    return 1;
}

int ZQ_PlotData::Load(const std::string& path, std::string* error)
{
    const auto fail = [&](const std::string& what) {
        if (error) *error = path + ": " + what;
        return 0;
    };
    std::string bytes;
    if (!plot_bytes::Read_Whole_File(path, &bytes)) return fail("cannot be read");
    if (bytes.compare(0, kMagicBytes, kMagic, kMagicBytes) != 0) return fail("not a plot-data file");
    plot_bytes::Reader in(bytes);
    in.Skip(kMagicBytes);
    const std::string read_title = in.Text();
    const std::int32_t columns = in.I32();
    const std::int32_t read_filled = in.I32();
    if (!in.Ok()) return fail("ends inside its header");
    if (columns < 0 || static_cast<std::size_t>(columns) > in.Left() / kSmallestVariable)
        return fail("claims " + std::to_string(columns) + " columns, more than the file holds");
    Stored_Variable x;
    std::string fault = Read_Variable(in, &x);
    if (fault.empty() && x.values.size() > static_cast<std::size_t>(columns))
        fault = "more X values than columns";
    std::vector<Stored_Variable> read_columns(static_cast<std::size_t>(columns));
    for (std::size_t i = 0; i < read_columns.size() && fault.empty(); ++i) fault = Read_Variable(in, &read_columns[i]);
    if (fault.empty() && in.Left() != 0) fault = std::to_string(in.Left()) + " bytes after the last column";
    if (!fault.empty()) return fail(fault);

    std::size_t rows = 0, present = x.values.size();
    for (const Stored_Variable& c : read_columns) {
        rows = std::max(rows, c.values.size());
        present += c.values.size();
    }
    if (rows > static_cast<std::size_t>(std::numeric_limits<int>::max())) return fail("too many rows");
    // The set keeps its columns in one block of columns x rows: columns of
    // very different lengths would make that block many times the values
    // the file holds.
    std::size_t cells = 0;
    if (__builtin_mul_overflow(std::max<std::size_t>(read_columns.size(), 3), std::max<std::size_t>(rows, 100),
                               &cells) ||
        (cells > kAnyShapeCells && cells / kCellsPerValue > present))
        return fail(std::to_string(columns) + " columns of up to " + std::to_string(rows) + " values need " +
                    std::to_string(cells) + " cells for the " + std::to_string(present) + " values present");
    // Loading this set leaves the linked ones alone.
    ZQ_PlotData* const linked = next;
    next = nullptr;
    const int sized = Resize(columns, static_cast<int>(rows));
    next = linked;
    if (!sized) return fail("does not fit in memory");
    title = read_title;
    columns_used = columns;
    filled = read_filled;
    Restore_Variable(x, &x_var_, x_values_.data());
    for (std::size_t i = 0; i < read_columns.size(); ++i)
        Restore_Variable(read_columns[i], &column_vars_[i], column_ptrs_[i]);
    return 1;
}
