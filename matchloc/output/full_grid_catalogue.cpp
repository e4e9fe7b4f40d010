#include "matchloc/output/full_grid_catalogue.h"

#include <cmath>
#include <cstdio>

#include "platform/format_text.h"
#include "signal/date_time.h"

bool Full_Grid_Catalogue_Line(const Catalogue_Entry& e, std::string* line, std::string* error)
{
    line->clear();
    // The shared line settles the checks, the rounded origin and the names;
    // only the layout differs.
    std::string shared;
    if (!Catalogue_Line(e, &shared, error)) return false;
    const std::size_t quote = shared.find('"');
    const std::string names = shared.substr(quote, shared.size() - 1 - quote);  // "c" "t", without '\n'
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    double second = 0.0;
    if (std::sscanf(shared.c_str(), "%d %d %d %d %d %lf", &year, &month, &day, &hour, &minute, &second) != 6) {
        if (error) *error = "Detection not written to the catalogue: origin not formatted";
        return false;
    }
    const double magnitude = e.has_magnitude ? e.magnitude : CATALOGUE_NO_MAGNITUDE;
    const char* format =
        "%04d %02d %02d %02d %02d %05.2f %08.4f %09.4f %06.2f %4.2f %.4f %.1f %.1f %d %.2f %.4f %.4f %.4f %s \n";
    *line = Format_Text(format, year, month, day, hour, minute, second,
                        static_cast<double>(e.latitude), static_cast<double>(e.longitude),
                        static_cast<double>(e.depth), magnitude, static_cast<double>(e.cc),
                        static_cast<double>(e.snr1), static_cast<double>(e.snr2), e.pairs,
                        static_cast<double>(e.template_magnitude), static_cast<double>(e.offset.dX),
                        static_cast<double>(e.offset.dY), static_cast<double>(e.offset.dZ), names.c_str());
    if (line->empty()) {
        if (error) *error = "Detection not written to the catalogue: formatting failed";
        return false;
    }
    return true;
}
