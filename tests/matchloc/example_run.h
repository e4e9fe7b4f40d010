// Whole detection runs over example data: the bundled parameter file pointed
// at a data folder, and the planted events the catalogue holds.
#pragma once

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "examples/example_data.h"

namespace example_run {

// The bundled example's folder (templates/, continuous/, model.txt, MatchLoc.inp).
inline std::string Bundled() { return std::string(QUORVEL_TEST_DATA) + "/../../examples/"; }

inline std::string Read_Text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes `out` + "MatchLoc.inp": the bundled parameter file with its folders
// moved to `data` (templates, continuous data, model) and `out`, and its
// correlation-length line replaced by `length_line`, and each line that
// begins with the key of a pair in `more` replaced by its text. Returns its path.
inline std::string Write_Inp(const std::string& data, const std::string& out, const std::string& length_line,
                             const std::vector<std::pair<std::string, std::string>>& more = {})
{
    std::istringstream in(Read_Text(Bundled() + "MatchLoc.inp"));
    const std::string path = out + "MatchLoc.inp";
    std::ofstream f(path, std::ios::binary);
    const std::pair<const char*, std::string> moved[] = {{"path_templ=", "path_templ= " + data + "templates/"},
                                                         {"path_cont=", "path_cont= " + data + "continuous/"},
                                                         {"path_out=", "path_out= " + out},
                                                         {"1D_velmod=", "1D_velmod= " + data + "model.txt"},
                                                         {"len_fft=", length_line}};
    for (std::string line; std::getline(in, line);) {
        for (const auto& [key, text] : moved)
            if (line.rfind(key, 0) == 0) line = text;
        for (const auto& [key, text] : more)
            if (line.rfind(key, 0) == 0) line = text;
        f << line << "\n";
    }
    return path;
}

// Origins of the catalogue's detections in `out`, in seconds after the
// example's first hour.
inline std::vector<double> Catalogue_Origins(const std::string& out)
{
    std::vector<double> origins;
    std::istringstream cat(Read_Text(out + "ML_detect.eqt"));
    for (std::string line; std::getline(cat, line);) {
        int y, mo, d, h, mi;
        float sec;
        if (line.empty() || line[0] == '!' || line[0] == 'y') continue;
        if (std::sscanf(line.c_str(), "%d %d %d %d %d %f", &y, &mo, &d, &h, &mi, &sec) != 6) continue;
        origins.push_back((Julian_Day(y, mo, d, h, mi, sec, 0.0f) - example::First_Hour()) * 86400.0);
    }
    return origins;
}

// One detection line of the catalogue: origin (s after the example's first
// hour), CC, traces, and the line's text.
struct Catalogue_Line {
    double origin = 0.0;
    double cc = 0.0;
    int traces = 0;
    std::string text;
};

// The detection lines of the catalogue in `out`.
inline std::vector<Catalogue_Line> Catalogue_Lines(const std::string& out)
{
    std::vector<Catalogue_Line> lines;
    std::istringstream cat(Read_Text(out + "ML_detect.eqt"));
    for (std::string text; std::getline(cat, text);) {
        int y, mo, d, h, mi, traces;
        float sec, lat, lon, depth, mag, cc, snr1, snr2;
        if (text.empty() || text[0] == '!' || text[0] == 'y') continue;
        if (std::sscanf(text.c_str(), "%d %d %d %d %d %f %f %f %f %f %f %f %f %d", &y, &mo, &d, &h, &mi, &sec, &lat,
                        &lon, &depth, &mag, &cc, &snr1, &snr2, &traces) != 14)
            continue;
        lines.push_back({(Julian_Day(y, mo, d, h, mi, sec, 0.0f) - example::First_Hour()) * 86400.0, cc, traces, text});
    }
    return lines;
}

// Planted events detected exactly once, within a second of their origin.
inline int Events_Found(const std::vector<example::Planted>& events, const std::vector<double>& origins)
{
    int found = 0;
    for (const example::Planted& e : events) {
        int hits = 0;
        for (double o : origins) hits += std::fabs(o - e.origin) <= 1.0;
        found += hits == 1;
    }
    return found;
}

}  // namespace example_run
