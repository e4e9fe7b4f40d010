#include "earth/plot_var1d.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "signal/lead_rounding.h"

int ZQ_Var1D::Used() const
{
    if (!data) return 0;
    return std::clamp(count, 0, capacity_);
}

double ZQ_Var1D::Magnitude(const double* values, int i) const
{
    const int n = Numbers();
    const double* v = values + static_cast<std::size_t>(i) * static_cast<std::size_t>(n);
    if (n == 1) return v[0];
    double sum = 0;
    for (int k = 0; k < n; ++k) sum += v[k] * v[k];
    return std::sqrt(sum);
}

void ZQ_Var1D::Attach(const char* new_name, const char* new_unit, double* values, double* second_values,
                      int new_count, int new_kind, double new_min, double new_max, double new_scale,
                      int new_log_mode, int new_flags)
{
    SetAttributes(new_name, new_unit, new_kind, new_min, new_max, new_scale, new_log_mode, new_flags);
    count = capacity_ = std::max(new_count, 0);
    data = values;
    second = second_values;
    plot_values.assign(static_cast<std::size_t>(count), 0.0);
    second_plot_values.assign(second ? static_cast<std::size_t>(count) : 0, 0.0);
    if (min >= max) FindRange();
    ComputePlotValues(0, 0);
}

void ZQ_Var1D::AttachAuto(const char* new_name, const char* new_unit, double* values, double* second_values,
                          int new_count, int new_kind, int new_log_mode, int new_flags)
{
    Attach(new_name, new_unit, values, second_values, new_count, new_kind, 1, -1, 1, new_log_mode, new_flags);
}

void ZQ_Var1D::FindRange()
{
    const int n = Used();
    if (n <= 0) return;
    min = 1e30;
    max = -1e30;
    for (int i = 0; i < n; ++i) {
        const double v = Magnitude(data, i);
        min = std::min(min, v);
        max = std::max(max, v);
    }
    if (std::fabs(max - min) < 1e-20) max = min + 1;
}

double ZQ_Var1D::GetMean() const
{
    const int n = Used();
    if (n <= 0) return 0;
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += Magnitude(data, i);
    return sum / n;
}

double ZQ_Var1D::RemoveMean()
{
    if (kind > 0) return 0;
    const double mean = GetMean();
    for (int i = 0; i < Used(); ++i) data[i] -= mean;
    return mean;
}

void ZQ_Var1D::Smooth(int passes, int /*unused*/)
{
    const int n = Used();
    const std::size_t step = static_cast<std::size_t>(Numbers());
    std::vector<double> before;
    for (int pass = 0; pass < passes && n > 2; ++pass) {
        before.assign(data, data + static_cast<std::size_t>(n) * step);
        for (std::size_t j = 1; j + 1 < static_cast<std::size_t>(n); ++j)
            for (std::size_t k = 0; k < step; ++k)
                data[j * step + k] =
                    (before[(j - 1) * step + k] + 2 * before[j * step + k] + before[(j + 1) * step + k]) / 4;
    }
}

void ZQ_Var1D::Setup(int new_count, double new_min, double new_max, const char* new_name, const char* new_unit,
                     int new_id)
{
    count = new_count;
    name = new_name ? new_name : "";
    unit = new_unit ? new_unit : "";
    id = new_id;
    if (std::fabs(new_max - new_min) < 1e-10) {
        FindRange();
    } else {
        min = new_min;
        max = new_max;
    }
}

void ZQ_Var1D::SetNiceRange(int new_count, const char* new_name, const char* new_unit, int new_id)
{
    count = new_count;
    name = new_name ? new_name : "";
    unit = new_unit ? new_unit : "";
    id = new_id;
    FindRange();
    min = Round_Down_Lead(min);
    max = Round_Up_Lead(max);
}

namespace {

// log10 |v|, never below the plot floor (log10 0 is -infinity).
double Log_Magnitude(double v) { return std::max(std::log10(std::fabs(v)), -30.0); }

double Away_From_Zero(double v) { return v < 0 ? std::floor(v) : std::ceil(v); }

}  // namespace

void ZQ_Var1D::ComputePlotValues(int find_range, int normalise)
{
    if (find_range) FindRange();
    scaled_min = static_cast<float>(min * scale);
    scaled_max = static_cast<float>(max * scale);
    floor = static_cast<float>(-std::fabs(max - min));
    const int n = std::min(Used(), static_cast<int>(plot_values.size()));
    const bool has_second = second && second_plot_values.size() >= static_cast<std::size_t>(n);
    for (int i = 0; i < n; ++i) {
        plot_values[static_cast<std::size_t>(i)] = Magnitude(data, i) * scale;
        if (has_second) second_plot_values[static_cast<std::size_t>(i)] = Magnitude(second, i) * scale;
    }
    // A maximum of 0 has nothing to normalise by.
    if (normalise && scaled_max != 0) {
        const double by = 1.0 / scaled_max;
        for (int i = 0; i < n; ++i) {
            plot_values[static_cast<std::size_t>(i)] *= by;
            if (has_second) second_plot_values[static_cast<std::size_t>(i)] *= by;
        }
        scaled_min = static_cast<float>(scaled_min * by);
        scaled_max = 1;
    }
    if (log_mode != 0) {
        scaled_min = static_cast<float>(Away_From_Zero(std::max(std::log10(std::fabs(double{scaled_min})), -30.0)));
        scaled_max = static_cast<float>(Away_From_Zero(std::max(std::log10(std::fabs(double{scaled_max})), -28.0)));
        floor = -30;
        for (int i = 0; i < n; ++i) {
            plot_values[static_cast<std::size_t>(i)] = Log_Magnitude(plot_values[static_cast<std::size_t>(i)]);
            if (has_second)
                second_plot_values[static_cast<std::size_t>(i)] =
                    Log_Magnitude(second_plot_values[static_cast<std::size_t>(i)]);
        }
    }
}
