// Plot data sets: sizing the column block, and saving and loading a set.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "earth/plot_data.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_file.h"

namespace {

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

bool Same_Bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(PlotData, ResizeAllocatesReshapesOrGrows)
{
    ZQ_PlotData plot;
    EXPECT_EQ(plot.Resize(0, 0), 1);  // never sized: stays empty but usable
    EXPECT_EQ(plot.GetColumns(), nullptr);

    struct Step {
        int columns, rows, want_columns, want_rows;
    };
    // 10 x 44 needs a block: at least 100 rows. The 1000 values are then
    // reshaped while they suffice, and grown when they do not.
    const Step steps[] = {{10, 44, 10, 100}, {20, 10, 20, 50}, {5, 200, 5, 200}, {4, 100, 5, 200}, {40, 100, 40, 100}};
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.columns) + " x " + std::to_string(s.rows));
        EXPECT_EQ(plot.Resize(s.columns, s.rows), 1);
        EXPECT_EQ(plot.GetColumnCapacity(), s.want_columns);
        EXPECT_EQ(plot.GetRowCapacity(), s.want_rows);
        double** col = plot.GetColumns();
        ZQ_Var1D* vars = plot.GetColumnVars();
        for (int i = 0; i < s.want_columns; ++i) {
            EXPECT_EQ(col[i], col[0] + i * s.want_rows);
            EXPECT_EQ(vars[i].data, col[i]);
            EXPECT_EQ(vars[i].name, "Null");
            EXPECT_EQ(vars[i].count, 0);
            EXPECT_EQ(vars[i].max, 50);
        }
        EXPECT_EQ(plot.GetXVar().data, plot.GetXValues());
    }
    EXPECT_EQ(plot.Resize(-1, 5), 0);
    EXPECT_EQ(plot.Resize(std::numeric_limits<int>::max(), std::numeric_limits<int>::max()), 0);
    EXPECT_EQ(plot.GetColumnCapacity(), 40);
    EXPECT_EQ(plot.GetRowCapacity(), 100);
}

TEST(PlotData, ResizeClearsColumnsAndLinkedSetsEvenInALoop)
{
    ZQ_PlotData a, b;
    a.Resize(3, 100);
    b.Resize(3, 100);
    a.next = &b;
    b.next = &a;
    for (ZQ_PlotData* p : {&a, &b}) {
        p->GetColumns()[2][99] = 5;
        p->GetColumnVars()[2].display_b = 9;
        p->GetColumnVars()[2].log_mode = 1;
    }
    EXPECT_EQ(a.Resize(0, 0), 1);
    for (ZQ_PlotData* p : {&a, &b}) {
        EXPECT_EQ(p->GetColumns()[2][99], 0);
        EXPECT_EQ(p->GetColumnVars()[2].display_b, 2);
        EXPECT_EQ(p->GetColumnVars()[2].log_mode, 0);
    }
    EXPECT_EQ(a.next, &b);
    EXPECT_EQ(b.next, &a);
}

// A set whose columns hold awkward values and whose texts are long.
void Fill(ZQ_PlotData& plot)
{
    plot.Resize(4, 120);
    plot.columns_used = 3;
    plot.title = std::string(5000, 'T') + "\xc3\xa9";
    plot.filled = 1;
    const double awkward[] = {std::numeric_limits<double>::denorm_min(), -0.0, 1e308, -1e-308, 0.1};
    for (int c = 0; c < 3; ++c) {
        ZQ_Var1D& v = plot.GetColumnVars()[c];
        v.name = std::string(300 + c, static_cast<char>('a' + c));
        v.unit = c == 1 ? "" : "km/s";
        v.min = -0.0;
        v.max = 1e-320 * (c + 1);
        v.scale = 3.5;
        v.log_mode = static_cast<std::int16_t>(c);
        v.display_a = -7;
        v.id = c;
        v.flags = 1 << c;
        v.count = 40 * c + 5;
        for (int r = 0; r < v.count; ++r) plot.GetColumns()[c][r] = awkward[r % 5] * (r + 1);
        plot.GetXValues()[c] = awkward[c];
    }
    plot.GetXVar().count = 3;
    plot.GetXVar().name = "X";
}

TEST(PlotData, SaveAndLoadKeepEveryBit)
{
    Temp_Dir dir;
    ZQ_PlotData saved;
    Fill(saved);
    const std::string path = dir.Path() + "plot.qvp";
    std::string error;
    ASSERT_EQ(saved.Save(path, &error), 1) << error;

    ZQ_PlotData loaded;
    ASSERT_EQ(loaded.Load(path, &error), 1) << error;
    EXPECT_EQ(loaded.title, saved.title);
    EXPECT_EQ(loaded.columns_used, 3);
    EXPECT_EQ(loaded.filled, 1);
    EXPECT_GE(loaded.GetRowCapacity(), 85);
    for (int c = 0; c < 3; ++c) {
        const ZQ_Var1D& a = saved.GetColumnVars()[c];
        const ZQ_Var1D& b = loaded.GetColumnVars()[c];
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.unit, a.unit);
        EXPECT_TRUE(Same_Bits(b.min, a.min) && Same_Bits(b.max, a.max) && b.scale == a.scale);
        EXPECT_EQ(b.log_mode, a.log_mode);
        EXPECT_EQ(b.display_a, a.display_a);
        EXPECT_EQ(b.id, a.id);
        EXPECT_EQ(b.flags, a.flags);
        ASSERT_EQ(b.count, a.count);
        for (int r = 0; r < a.count; ++r)
            EXPECT_TRUE(Same_Bits(loaded.GetColumns()[c][r], saved.GetColumns()[c][r])) << c << " " << r;
        EXPECT_TRUE(Same_Bits(loaded.GetXValues()[c], saved.GetXValues()[c]));
    }
    EXPECT_EQ(loaded.GetXVar().name, "X");
    // Saving what was loaded gives the same file.
    ASSERT_EQ(loaded.Save(dir.Path() + "again.qvp"), 1);
    EXPECT_EQ(Read_All(dir.Path() + "again.qvp"), Read_All(path));
}

TEST(PlotData, ReadsAFileWrittenByAnotherProgram)
{
    // Written by fuzz/earth/make_plot_data_seeds.py.
    const std::string path = std::string(QUORVEL_TEST_DATA) + "/../../fuzz/earth/plot_data_seeds/plot_data";
    ZQ_PlotData plot;
    std::string error;
    ASSERT_EQ(plot.Load(path, &error), 1) << error;
    EXPECT_EQ(plot.title, "Model: seed");
    EXPECT_EQ(plot.columns_used, 3);
    const ZQ_Var1D* vars = plot.GetColumnVars();
    EXPECT_EQ(vars[1].name, "Vp");
    EXPECT_EQ(vars[1].unit, "km/s");
    EXPECT_EQ(vars[1].log_mode, 1);
    EXPECT_EQ(vars[2].count, 2);
    EXPECT_EQ(std::vector<double>(plot.GetColumns()[1], plot.GetColumns()[1] + 4), (std::vector<double>{1.5, 1.5, 5, 6}));
    EXPECT_TRUE(Same_Bits(plot.GetXValues()[1], -0.0));
}

TEST(PlotData, DamagedFilesAreRefusedAndChangeNothing)
{
    Temp_Dir dir;
    ZQ_PlotData source;
    Fill(source);
    const std::string good = dir.Path() + "good.qvp";
    ASSERT_EQ(source.Save(good), 1);
    const std::string whole = Read_All(good);

    const auto patched = [&](std::size_t at, std::int32_t v) {
        std::string b = whole;
        std::memcpy(&b[at], &v, 4);
        return b;
    };
    const std::size_t columns_at = 8 + 4 + source.title.size();
    const std::size_t x_kind_at = columns_at + 8 + (4 + 1) + (4 + 1) + 24;  // name "X", unit " "
    const std::size_t x_count_at = x_kind_at + 24;
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    std::vector<Case> cases = {
        {"not a plot file", "QVPLOT2\n" + whole.substr(8), "not a plot-data file"},
        {"trailing byte", whole + "x", "bytes after"},
        {"huge title", patched(8, -1), "header"},
        {"huge column count", patched(columns_at, 0x7fffffff), "columns"},
        {"negative column count", patched(columns_at, -1), "columns"},
        {"complex column", patched(x_kind_at, 1), "not real-valued"},
        {"huge value count", patched(x_count_at, 0x7fffffff), "more than the file holds"},
    };
    // Every cut of the file is refused.
    for (std::size_t n = 0; n < whole.size(); n += (n < 100 || n + 100 > whole.size()) ? 1 : 97)
        cases.push_back({"truncated", whole.substr(0, n), ""});

    ZQ_PlotData plot;
    Fill(plot);
    plot.title = "kept";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.bytes.size()));
        const std::string path = dir.Path() + "bad.qvp";
        Write(path, c.bytes);
        std::string error;
        ASSERT_EQ(plot.Load(path, &error), 0);
        EXPECT_EQ(error.find(path), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(plot.title, "kept");
        EXPECT_EQ(plot.GetColumnVars()[2].count, 85);
        EXPECT_TRUE(Same_Bits(plot.GetColumns()[0][1], -0.0));
    }
}

TEST(PlotData, LoadTakesMemoryInProportionToTheValuesPresent)
{
    // A set of `columns` columns of which the first `long_rows` hold
    // `long_count` values and the others `short_count`.
    struct Case {
        const char* name;
        int columns, long_rows, long_count, short_count;
        bool loads;
    };
    const Case cases[] = {
        {"one long column among 250 empty ones", 250, 1, 20000, 0, false},
        {"one long column among 60 short ones", 60, 1, 100000, 10, false},
        {"a small uneven set", 10, 1, 1000, 0, true},
        {"a large even set", 3, 3, 400000, 0, true},
        {"a large set with a quarter filled", 8, 2, 200000, 0, true},
    };
    Temp_Dir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path() + "uneven.qvp";
        {
            ZQ_PlotData saved;
            ASSERT_EQ(saved.Resize(c.columns, c.long_count), 1);
            saved.columns_used = c.columns;
            for (int i = 0; i < c.columns; ++i) {
                const int count = i < c.long_rows ? c.long_count : c.short_count;
                for (int r = 0; r < count; ++r) saved.GetColumns()[i][r] = r + 0.5;
                saved.GetColumnVars()[i].count = count;
            }
            ASSERT_EQ(saved.Save(path), 1);
        }
        ZQ_PlotData plot;
        plot.Resize(3, 100);
        plot.title = "kept";
        std::string error;
        EXPECT_EQ(plot.Load(path, &error), c.loads ? 1 : 0) << error;
        if (c.loads) {
            EXPECT_EQ(plot.columns_used, c.columns);
            EXPECT_EQ(plot.GetColumnVars()[0].count, c.long_count);
            EXPECT_EQ(plot.GetColumns()[0][c.long_count - 1], c.long_count - 0.5);
        } else {
            EXPECT_EQ(error.find(path), 0u) << error;
            EXPECT_NE(error.find("values present"), std::string::npos) << error;
            EXPECT_EQ(plot.title, "kept");
            EXPECT_EQ(plot.GetRowCapacity(), 100);
        }
    }
}

}  // namespace
