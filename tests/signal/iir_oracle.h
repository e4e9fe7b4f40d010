// Helpers of the recursive-filter tests: the frequency response of designed
// sections, and SciPy (through Debian's python3) as an independent oracle.
#pragma once

#include <complex>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

// H(exp(i 2 pi f dt)) of `nsects` digital sections (3 values each).
inline std::complex<double> Section_Response(const double* sn, const double* sd, int nsects,
                                             double f, double dt)
{
    const double pi = 3.14159265358979323846;
    std::complex<double> zi = std::polar(1.0, -2.0 * pi * f * dt);  // z^-1
    std::complex<double> h = 1.0;
    for (int i = 0; i < nsects; ++i) {
        const double* b = sn + 3 * i;
        const double* a = sd + 3 * i;
        h *= (b[0] + (b[1] + b[2] * zi) * zi) / (1.0 + (a[1] + a[2] * zi) * zi);
    }
    return h;
}

// Runs `program` with Debian's Python (which has numpy and scipy) and reads
// the numbers it prints into *numbers. False, with the output in *error, when
// python fails or prints something else.
inline bool Run_Python(const std::string& program, std::vector<double>* numbers,
                       std::string* error)
{
    Temp_Dir dir;
    std::string script = dir.Path() + "oracle.py";
    std::ofstream(script) << program;
    std::string command = std::string(QUORVEL_SYSTEM_PYTHON) + " " + script + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        *error = "cannot run " + command;
        return false;
    }
    std::string output;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    int status = pclose(pipe);
    std::istringstream in(output);
    numbers->clear();
    double value = 0.0;
    while (in >> value) numbers->push_back(value);
    if (status != 0 || !in.eof()) {
        *error = command + " failed:\n" + output;
        return false;
    }
    return true;
}
