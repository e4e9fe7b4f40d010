// The velocity-model text file: a header part ending with the layer-count
// line ("number of layers=3 format=2"), then one data line per layer.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "earth/earth_model.h"
#include "signal/line_reader.h"
#include "signal/quote_text.h"
#include "signal/text_fields.h"

namespace {

// Outcome of reading the numbers of one layer line.
enum class Scan { ok, no_number, bad_number };

// Reads up to `max` blank-separated numbers from the start of `line` into
// `values`. Reading stops at the first word that is not a number (a trailing
// remark); a word that starts like a number but is not one ("6,0", "5.8x",
// "nan") makes the line unreadable.
Scan Scan_Numbers(const std::string& line, std::size_t max, std::vector<double>& values)
{
    values.clear();
    std::size_t at = 0;
    while (values.size() < max) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string::npos) break;
        std::size_t end = line.find_first_of(" \t", at);
        std::string word = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
        char first = word[0];
        bool numeric_start = (first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.';
        if (!numeric_start) break;
        char* stop = nullptr;
        errno = 0;
        double v = std::strtod(word.c_str(), &stop);
        if (stop != word.c_str() + word.size() || errno == ERANGE || !std::isfinite(v)) return Scan::bad_number;
        values.push_back(v);
        if (end == std::string::npos) break;
        at = end;
    }
    return values.empty() ? Scan::no_number : Scan::ok;
}

// Fills the layer's mean values from the k numbers read, defaulting the rest,
// and sets top and bottom values equal to the means. `v` holds, from index 0:
// Vp, Vs, density, Qp, Qs, Eta_k, Eta_m, Alfa.
void Set_Layer(ZQ_EarthLayer& layer, const double* v, std::size_t k)
{
    layer.vp = v[0];
    layer.vs = k >= 2 ? v[1] : v[0] / 1.73;
    layer.rho = k >= 3 ? v[2] : 2.75;
    layer.qp = k >= 5 ? v[3] : 1000;
    layer.qs = k >= 5 ? v[4] : 800;
    layer.Eta_k = k >= 8 ? v[5] : 0;
    layer.Eta_m = k >= 8 ? v[6] : 0;
    layer.Alfa = k >= 8 ? v[7] : 1.0;
    layer.vp_top = layer.vp_bottom = layer.vp;
    layer.vs_top = layer.vs_bottom = layer.vs;
    layer.rho_top = layer.rho_bottom = layer.rho;
    layer.qp_top = layer.qp_bottom = layer.qp;
    layer.qs_top = layer.qs_bottom = layer.qs;
}

// The file name without folders and without its last four characters.
std::string Model_Name(const std::string& path)
{
    std::size_t slash = path.find_last_of("/\\");
    std::string title = slash == std::string::npos ? path : path.substr(slash + 1);
    return title.size() < 4 ? std::string() : title.substr(0, title.size() - 4);
}

std::string Where(const std::string& path, int line)
{
    return path + ", line " + std::to_string(line) + ": ";
}

// What is wrong with a layer line, followed by the line itself.
std::string Bad_Line(const std::string& path, int at, const std::string& what, const std::string& line)
{
    return Where(path, at) + what + ": " + Quote_Text(line);
}

// The whole number after `key` on the layer-count line into `*value`, left
// as it is where the key is absent; false where something else follows the
// key ("three", "2.5", nothing), which would be read as another count. A
// whole number written with zero decimals ("3.0") is that number.
bool Whole_Number_After(const std::string& line, const char* key, int* value)
{
    std::size_t at = line.find(key);
    if (at == std::string::npos) return true;
    at += std::char_traits<char>::length(key);
    if (!Scan_Int(line, &at, value)) return false;
    if (at < line.size() && line[at] == '.') {
        ++at;
        while (at < line.size() && line[at] == '0') ++at;
    }
    const unsigned char next = at < line.size() ? static_cast<unsigned char>(line[at]) : ' ';
    return next != '.' && !std::isalnum(next);
}

}  // namespace

int ZQ_Earth::LoadModel(const std::string& path, std::string* error)
{
    auto fail = [&](std::string text) {
        if (error) *error = std::move(text);
        return 0;
    };

    ZQ_LineReader reader;
    Text_File* file = reader.Open(path);
    if (!file) return fail(reader.Error());
    FreeLayers();
    surface_elevation = 0;

    std::string line;
    bool found = false;
    while (file->Read_Line(line)) {
        if (line.find("yers=") != std::string::npos) {
            found = true;
            break;
        }
        V_Love = Key_Float(line, "V_Love=", V_Love);
        V_Rayl = Key_Float(line, "V_Rayl=", V_Rayl);
        surface_elevation = Key_Float(line, "face_elevation=", surface_elevation);
    }
    if (!found) {
        if (!file->Error().empty()) return fail(file->Error());
        return fail(path + ": no layer-count line (\"number of layers=N\")");
    }
    const int count_line = file->Line_Number();
    int format = 1;
    int declared = 0;
    if (!Whole_Number_After(line, "yers=", &declared))
        return fail(Bad_Line(path, count_line, "no whole number after \"layers=\"", line));
    if (!Whole_Number_After(line, "ormat=", &format))
        return fail(Bad_Line(path, count_line, "no whole number after \"format=\"", line));
    if (declared < 1)
        return fail(Where(path, count_line) + "layer count " + std::to_string(declared) + " is below 1");
    if (format != 1 && format != 2)
        return fail(Bad_Line(path, count_line,
                             "format " + std::to_string(format) + " is neither 1 (layer tops) nor 2 (thicknesses)",
                             line));

    // Format 1: top depth, Vp, Vs, density, Qp, Qs, Eta_k, Eta_m, Alfa.
    // Format 2: thickness, Vp, Vs, density, Qp, Qs.
    const std::size_t fields = format == 1 ? 9 : 6;
    // Layers are gathered first, so a huge declared count cannot allocate
    // more than the file holds.
    std::vector<ZQ_EarthLayer> read;
    std::vector<double> v;
    for (int d = 0; d < declared; ++d) {
        line.clear();
        if (!Read_Data_Line(line, file)) {
            const std::string at = std::to_string(file->Line_Number());
            std::string why = !file->Error().empty()    ? file->Error()
                              : line.rfind("[END]", 0) == 0 ? "the layers end at the [END] line " + at
                                                            : "the file ends after line " + at;
            return fail(path + ": layer line " + std::to_string(d + 1) + " of " +
                        std::to_string(declared) + " is missing (" + why + ")");
        }
        const int at = file->Line_Number();
        Scan scan = Scan_Numbers(line, fields, v);
        auto bad = [&](const char* what) { return fail(Bad_Line(path, at, what, line)); };
        if (scan == Scan::no_number) return bad("layer line holds no number");
        if (scan == Scan::bad_number) return bad("unreadable number in layer line");
        if (v.size() < 2) return bad("layer line has no P velocity");

        ZQ_EarthLayer layer{};
        layer.lambda = lambda;
        layer.mu = mu;
        Set_Layer(layer, v.data() + 1, v.size() - 1);
        if (!(layer.vp > 0) || !(layer.vs > 0))
            return bad("velocities must be positive");
        if (format == 1) {
            layer.top_depth = v[0];
            if (d > 0) {
                ZQ_EarthLayer& above = read.back();
                if (layer.top_depth < above.top_depth)
                    return bad("top depth lies above the previous layer's top");
                above.thickness = layer.top_depth - above.top_depth;
            }
        } else {
            layer.thickness = v[0];
            if (layer.thickness < 0) return bad("negative thickness");
            if (d > 0) layer.top_depth = read.back().top_depth + read.back().thickness;
        }
        // Depths far beyond the Earth lose the precision travel times need.
        if (layer.top_depth > kRadiusKm) return bad("layer top lies deeper than the Earth's radius (6371 km)");
        if (layer.top_depth < -kRadiusKm)
            return bad("layer top lies higher above the surface than the Earth's radius (6371 km)");
        read.push_back(layer);
    }
    if (format == 1) read.back().thickness = 10;  // closing value for the half-space

    AllocLayers(declared - 1);
    ZQ_EarthLayer* layers = GetLayers();
    for (std::size_t i = 0; i < read.size(); ++i) layers[i] = read[i];
    name = Model_Name(path);
    return 1;
}
