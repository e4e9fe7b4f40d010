// A named, dimensioned plotting variable: display range, scale and log mode.
#pragma once

#include <cstdint>
#include <string>

class ZQ_Var0D {
public:
    ZQ_Var0D() = default;
    virtual ~ZQ_Var0D() = default;
    ZQ_Var0D(const ZQ_Var0D&) = default;
    ZQ_Var0D& operator=(const ZQ_Var0D&) = default;

    virtual int GetId() const { return id; }
    virtual void SetId(int new_id) { id = new_id; }
    virtual int Placeholder2(int, int) { return 0; }
    virtual int Placeholder3(const std::string&, int) { return 0; }
    virtual void FindRange() {}
    virtual double GetMean() const { return 0.0; }
    virtual void SetRange(double new_min, double new_max)
    {
        min = new_min;
        max = new_max;
    }
    virtual void SetMin(double v) { min = v; }
    virtual void SetMax(double v) { max = v; }
    virtual void Smooth(int /*passes*/, int /*unused*/) {}

    // Stores the attributes; the name gets the prefix of its log mode ("log, "
    // for 1, "ln, " for 2, although both plot log10).
    void SetAttributes(const char* new_name, const char* new_unit, int new_kind, double new_min, double new_max,
                       double new_scale, int new_log_mode, int new_flags);

    std::string name;
    std::string unit;
    double min = 0, max = 1;  // display range
    double value = 0;         // not used by the plotting classes
    double scale = 1.0;       // factor applied to values for plotting
    // 0 or less: real values; 1: complex (re, im) pairs; 2 or more: 3-vectors.
    std::int16_t kind = 0;
    std::int16_t log_mode = 0;  // 0 none; 1 or 2 plot log10 of magnitudes
    std::int16_t display_a = 20;
    std::int16_t display_b = 2;
    float scaled_min = 0, scaled_max = 1;  // plot range
    float floor = -999999;
    int extra1 = 0, extra2 = 0, extra3 = 1;  // not interpreted here
    int flags = 0;
    int id = 0;
    int extra4 = 0;  // not interpreted here
};
