// A plotting variable over a series of values that its owner keeps alive,
// with the plot values derived from them.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "earth/plot_var0d.h"

class ZQ_Var1D : public ZQ_Var0D {
public:
    // Smallest and largest value (element magnitudes for complex values and
    // 3-vectors), the largest made min + 1 when the two (nearly) agree.
    // Nothing without values.
    void FindRange() override;
    // Mean of the values (of the magnitudes when not real); 0 without values.
    double GetMean() const override;
    // Per pass, each interior value becomes (v[j-1] + 2 v[j] + v[j+1]) / 4 of
    // the previous pass, each number of an element on its own; the ends stay.
    void Smooth(int passes, int unused) override;

    // Sets count, name, unit and id, then the range from the values, widened
    // to the leading decade below and above.
    virtual void SetNiceRange(int new_count, const char* new_name, const char* new_unit, int new_id);
    // Sets count, name, unit and id, and the range: the given one, or the
    // values' own when the bounds differ by less than 1e-10.
    virtual void Setup(int new_count, double new_min, double new_max, const char* new_name, const char* new_unit,
                       int new_id);

    // Writes `head` and the values: text (mode other than 'b': the head, then
    // "index value" lines for real values and "re im" or "x y z" lines
    // otherwise, every number with the fewest digits, at least seven, that
    // read back to the same double) or binary ('b': little-endian, the head
    // as a double, then every number of every element as a double when size
    // is 8, else as a float). Returns 1; 0 without values or when writing
    // fails.
    virtual int Write(std::FILE* f, char mode, int size, double head) const;
    // Write into a new file at `path`, which replaces the file there (the
    // file a link leads to) only once complete: a failed save leaves it as it
    // was, and a path to something other than a regular file is refused.
    // Returns 1; 0 without values or when the file cannot be written, with
    // *error, when given, naming the file.
    virtual int Save(const std::string& path, char mode, int size, double head,
                     std::string* error = nullptr) const;
    // Reads what Save wrote: *head and the first count values (as many as
    // the variable holds); what the file holds beyond them is not read.
    // Returns 1; 0 without values, or when the file cannot be read or its
    // first count values are missing or not numbers: then *error, when given,
    // names the file and the fault, and the values and *head are as they were.
    virtual int Load(const std::string& path, double* head, char mode, int size, std::string* error = nullptr);
    // Real values only: subtracts their mean and returns it; 0 otherwise.
    virtual double RemoveMean();

    // Borrows `values` (and the optional `second_values` of the same layout):
    // count elements of 1, 2 or 3 numbers by kind. The range is found from the
    // values when min >= max; the plot values are computed.
    void Attach(const char* new_name, const char* new_unit, double* values, double* second_values, int new_count,
                int new_kind, double new_min, double new_max, double new_scale, int new_log_mode, int new_flags);
    // Attach with the range found from the values and scale 1.
    void AttachAuto(const char* new_name, const char* new_unit, double* values, double* second_values,
                    int new_count, int new_kind, int new_log_mode, int new_flags);
    // Plot values: magnitudes times the scale, normalised by the scaled
    // maximum when asked (and that is not 0), log10 of their absolute value
    // (not below -30) in log mode; the range found first when asked.
    void ComputePlotValues(int find_range, int normalise);

    // Numbers per element: 1 real, 2 complex, 3 for a 3-vector.
    int Numbers() const { return kind <= 0 ? 1 : kind == 1 ? 2 : 3; }
    // The elements that may be read: count, but never more than were attached.
    int Used() const;
    // Magnitude of element i: the value itself when real.
    double Magnitude(const double* values, int i) const;

    int count = 0;
    double* data = nullptr;    // borrowed
    double* second = nullptr;  // borrowed, optional
    std::vector<double> plot_values;
    std::vector<double> second_plot_values;
    double factor = 1.0;

private:
    int capacity_ = 0;  // elements attached
};
