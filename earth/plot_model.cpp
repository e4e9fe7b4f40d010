// Velocity profiles of the earth models as plot data: the half-space, the
// layers as steps, and the layers sampled every 0.5 km and smoothed.
#include <algorithm>
#include <cmath>
#include <limits>

#include "earth/earth_ehs.h"
#include "earth/earth_layehs.h"
#include "earth/plot_data.h"
#include "platform/format_text.h"
#include "signal/lead_rounding.h"
#include "signal/smooth.h"

namespace {

struct Column_Setup {
    double min, max;
    const char* name;
    const char* unit;
    int id;
};

// Column 0 is the depth axis, from 0 to the last depth rounded up to its
// leading decade; the others get their ranges and the display setting 2.
void Setup_Columns(ZQ_PlotData* plot, int rows, double last_depth, const Column_Setup* columns, int count)
{
    ZQ_Var1D* vars = plot->GetColumnVars();
    vars[0].Setup(rows, 0, Round_Up_Lead(last_depth), "Dep", "km", 2);
    for (int i = 1; i < count; ++i) {
        const Column_Setup& c = columns[i - 1];
        vars[i].Setup(rows, c.min, c.max, c.name, c.unit, c.id);
        vars[i].display_b = 2;
    }
    plot->columns_used = count;
    plot->filled = 1;
}

// Vp/Vs, 0 in a fluid (no S waves).
double Ratio(double vp, double vs) { return vs > 0 ? vp / vs : 0; }

// Makes room for columns x rows; keeps the shape when it is already enough.
bool Make_Room(ZQ_PlotData* plot, int columns, int rows)
{
    if (plot->GetColumnCapacity() >= columns && plot->GetRowCapacity() >= rows) return plot->Resize(0, 0) == 1;
    return plot->Resize(columns, rows) == 1;
}

}  // namespace

int ZQ_Earth_EHS::PlotModel(ZQ_PlotData* plot)
{
    const ZQ_EarthLayer* layers = GetLayers();
    constexpr int kRows = 10;
    if (!plot || !layers || !Make_Room(plot, 4, kRows)) return 0;
    double** col = plot->GetColumns();
    for (int i = 0; i < kRows; ++i) {
        col[0][i] = 10000.0 * i;
        col[1][i] = layers[0].vp;
        col[2][i] = layers[0].vs;
        col[3][i] = Ratio(layers[0].vp, layers[0].vs);
    }
    static constexpr Column_Setup kColumns[] = {
        {3, 8, "fVp", "km/s", 1}, {3, 8, "fVs", "km/s", 1}, {1, 3, "fVp/fVs", " ", 1}};
    Setup_Columns(plot, kRows, col[0][kRows - 1], kColumns, 4);
    plot->title = Format_Text("Model: %s", name.c_str());
    return 1;
}

int ZQ_Earth_LayEHS::PlotModel(ZQ_PlotData* plot)
{
    const ZQ_EarthLayer* layers = GetLayers();
    const int n = GetLayerCount();
    const int rows = 2 * (n + 1);
    if (!plot || !layers || !Make_Room(plot, 10, rows)) return 0;
    double** col = plot->GetColumns();
    float twt = 0;  // two-way vertical P time from the surface, s
    for (int j = 0; j <= n; ++j) {
        const ZQ_EarthLayer& l = layers[j];
        const int top = 2 * j, bottom = top + 1;
        col[0][top] = l.top_depth;
        col[0][bottom] = j < n ? layers[j + 1].top_depth : l.top_depth + 10;
        const double values[2][6] = {{l.vp_top, l.vs_top, Ratio(l.vp_top, l.vs_top), l.rho_top, l.qp_top, l.qs_top},
                                     {l.vp_bottom, l.vs_bottom, Ratio(l.vp_bottom, l.vs_bottom), l.rho_bottom,
                                      l.qp_bottom, l.qs_bottom}};
        for (int c = 0; c < 6; ++c) {
            col[c + 1][top] = values[0][c];
            col[c + 1][bottom] = values[1][c];
        }
        col[7][top] = twt;
        // A layer without a top velocity (tables carry only means) adds no time.
        if (l.vp_top > 0) twt += static_cast<float>(2 * l.thickness / l.vp_top);
        col[7][bottom] = twt;
    }
    static constexpr Column_Setup kColumns[] = {
        {3, 8, "Vp", "km/s", 1},         {3, 8, "Vs", "km/s", 1},  {1, 3, "Vp/fVs", " ", 0},
        {1, 3, "Den", "kg/cm^3", 0},     {0, 2000, "Qp", " ", 0},  {0, 1000, "Qs", " ", 0},
        {0, 10, "TWT", " ", 1}};
    Setup_Columns(plot, rows, col[0][rows - 1], kColumns, 8);
    plot->title = Format_Text("Model: %s", name.c_str());
    return 1;
}

int ZQ_Earth_LayEHS::PlotModelRefined(ZQ_PlotData* plot, int a, int b)
{
    const ZQ_EarthLayer* layers = GetLayers();
    const int n = GetLayerCount();
    if (!plot || !layers) return 0;
    constexpr double kSpacing = 0.5;  // km
    const auto samples = [&](int j) {
        const double t = layers[j].thickness;
        return t > 0 ? std::ceil(t / kSpacing) : 0.0;
    };
    double total = 0;
    for (int j = 0; j <= n; ++j) total += samples(j);
    if (!(total <= std::numeric_limits<int>::max())) return 0;
    const int rows = static_cast<int>(total);
    if (!Make_Room(plot, 12, std::max(rows, 400))) return 0;
    double** col = plot->GetColumns();
    int row = 0;
    for (int j = 0; j <= n; ++j) {
        const ZQ_EarthLayer& l = layers[j];
        const int m = static_cast<int>(samples(j));
        const double top[6] = {l.top_depth, l.vp_top, l.vs_top, l.rho_top, l.qp_top, l.qs_top};
        const double bottom[6] = {l.top_depth + l.thickness, l.vp_bottom, l.vs_bottom, l.rho_bottom, l.qp_bottom,
                                  l.qs_bottom};
        for (int c = 0; c < 6; ++c) {
            const float step = static_cast<float>((bottom[c] - top[c]) / m);
            for (int k = 0; k < m; ++k) col[c][row + k] = top[c] + k * static_cast<double>(step);
        }
        row += m;
    }
    // Columns 6 .. 10 keep the profile as sampled.
    for (int c = 1; c <= 5; ++c) {
        std::copy(col[c], col[c] + rows, col[c + 5]);
        Smooth3_Double(col[c], rows, 4);
    }
    static constexpr Column_Setup kColumns[] = {
        {3, 8, "Vp", "km/s", 1},      {3, 8, "Vs", "km/s", 1},     {1, 3, "Den", "kg/cm^3", 1},
        {0, 2000, "Qp", " ", 1},      {0, 1000, "Qs", " ", 1},     {3, 8, "Vp~", "km/s", 1},
        {3, 8, "Vs~", "km/s", 1},     {1, 3, "Den~", "kg/cm^3", 1}, {0, 2000, "Qp~", " ", 1},
        {0, 1000, "Qs~", " ", 1}};
    Setup_Columns(plot, rows, rows > 0 ? col[0][rows - 1] : 0, kColumns, 11);
    plot->title = Format_Text("Refined by spline(%d, %d): %s", a, b, name.c_str());
    return 1;
}
