#include "matchloc/tools/station_file.h"

#include "platform/format_text.h"
#include "signal/geodesy.h"
#include "signal/line_reader.h"
#include "signal/quote_text.h"
#include "signal/text_fields.h"
#include "wavedata/replacing_file.h"

#include <cmath>
#include <limits>

namespace {

// One station of a data line; null when the line lacks a field.
std::unique_ptr<CStationObj> Parse_Station(const std::string& line, float latitude,
                                           float longitude, float max_km, bool* far)
{
    const char sep = line.find('\t') != std::string::npos ? '\t' : ' ';
    constexpr float unset = std::numeric_limits<float>::quiet_NaN();
    float lon = unset, lat = unset, elev = unset;
    int skip[3] = {0, 0, 0};
    std::string net, sta;
    Token_Rest rest = std::string_view(line);
    rest = Token_Float(rest, sep, &lon);
    rest = Token_Float(rest, sep, &lat);
    if (std::isnan(lon) || std::isnan(lat) || !rest) return nullptr;
    *far = max_km > 0 && Geo_Distance(longitude, latitude, lon, lat) * 0.001f > max_km;
    rest = Token_Float(rest, sep, &elev);
    for (int& k : skip) rest = Token_Int(rest, sep, &k);
    rest = Token_String(rest, sep, &net);
    if (!rest || std::isnan(elev) || net.empty()) return nullptr;
    Token_String(rest, sep, &sta);
    if (sta.empty()) return nullptr;
    auto station = std::make_unique<CStationObj>(net, sta);
    station->longitude = lon;
    station->latitude = lat;
    station->elevation = elev;
    return station;
}

// Why `s` cannot be written as a line that reads back as `s`; "" when it can.
// The line is split at tabs and ends at '\n' (or "\r\n"), its last field loses
// trailing blanks, and "%s" stops at a NUL.
const char* Unwritable(const CStationObj& s)
{
    for (const std::string* code : {&s.network, &s.station}) {
        if (code->empty()) return "an empty code";
        for (char c : *code)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "a control byte in a code";
        if (code->back() == ' ') return "a code ending in a blank";
    }
    if (!std::isfinite(s.longitude) || !std::isfinite(s.latitude) || !std::isfinite(s.elevation))
        return "a position that is not a number";
    return "";
}

}  // namespace

int Load_Station_File(const std::string& path, float latitude, float longitude, float max_km,
                      Station_List* list, std::vector<std::string>* messages)
{
    list->clear();
    ZQ_LineReader reader;
    Text_File* in = reader.Open(path);
    if (!in) {
        if (messages) messages->push_back(reader.Error());
        return 0;
    }
    std::string line;
    bool marked = false;
    while (!marked && in->Read_Line(line)) marked = line.find("[DATA-SHORT]") != std::string::npos;
    if (!marked) return 0;
    while (in->Read_Line(line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        bool far = false;
        auto station = Parse_Station(line, latitude, longitude, max_km, &far);
        if (far) continue;
        if (!station) {
            if (messages)
                messages->push_back(Format_Text("%s line %d: fewer than eight station fields in %s",
                                                path.c_str(), in->Line_Number(), Quote_Text(line).c_str()));
            continue;
        }
        list->push_back(std::move(station));
    }
    return 1;
}

std::string Write_Station_File(const std::string& path, const Station_List& stations)
{
    for (const auto& s : stations) {
        const char* why = Unwritable(*s);
        if (*why)
            return "Cannot write the station file " + path + ": network " + Quote_Text(s->network) +
                   ", station " + Quote_Text(s->station) + " has " + why;
    }
    Replacing_File file(path);
    std::FILE* out = file.Open();
    if (!out) return "Cannot create the station file " + path;
    bool ok = std::fputs("[DATA-SHORT]\n", out) >= 0;
    for (const auto& s : stations)
        ok = ok && std::fprintf(out, "%.6f\t%.6f\t%.2f\t0\t0\t0\t%s\t%s\n",
                                static_cast<double>(s->longitude),
                                static_cast<double>(s->latitude),
                                static_cast<double>(s->elevation), s->network.c_str(),
                                s->station.c_str()) > 0;
    if (!ok || !file.Commit()) return "Cannot write the station file " + path;
    return {};
}
