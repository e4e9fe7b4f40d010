// Reading a similarity report back into the binary CC matrix.
#include "matchloc/similarity/cc_matrix.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "signal/line_reader.h"
#include "signal/text_fields.h"
#include "wavedata/replacing_file.h"

namespace {

void Put_Int16(unsigned char* at, std::int16_t v)
{
    const auto u = static_cast<std::uint16_t>(v);
    at[0] = static_cast<unsigned char>(u & 0xff);
    at[1] = static_cast<unsigned char>(u >> 8);
}

void Put_Float(unsigned char* at, float v)
{
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    for (int b = 0; b < 4; ++b) at[b] = static_cast<unsigned char>((u >> (8 * b)) & 0xff);
}

int Fail(std::string* error, const std::string& text)
{
    if (error) *error = text;
    return 0;
}

// The two indices of an "Events[i, j]" line, read right after "vents[".
bool Pair_Indices(const std::string& line, std::size_t at, int* i, int* j)
{
    std::size_t pos = at;
    int a = 0, b = 0;
    if (!Scan_Int(line, &pos, &a)) return false;
    if (pos >= line.size() || line[pos] != ',') return false;
    ++pos;
    if (!Scan_Int(line, &pos, &b)) return false;
    *i = a;
    *j = b;
    return true;
}

}  // namespace

std::string CC_Matrix_Path(const std::string& report_path)
{
    if (report_path.size() < 3) return report_path + ".lm3";
    return report_path.substr(0, report_path.size() - 3) + "lm3";
}

std::int16_t CC_Matrix_Cell(float cc)
{
    const float v = cc * 10000.0f;
    if (!std::isfinite(v)) return 0;
    if (v >= 32767.0f) return 32767;
    if (v <= -32768.0f) return -32768;
    return static_cast<std::int16_t>(v);
}

void Encode_CC_Matrix_Header(int n, unsigned char (&out)[CC_MATRIX_HEADER_BYTES])
{
    const auto dim = static_cast<std::int16_t>(n);
    const std::int16_t words[8] = {20, 37, 3, 0, dim, dim, 1, 0};
    for (int w = 0; w < 8; ++w) Put_Int16(out + 2 * w, words[w]);
    for (int f = 0; f < 3; ++f) Put_Float(out + 16 + 4 * f, 1000.0f);
}

int Write_CC_Matrix(const std::string& report_path, const char* matrix_path, std::string* error)
{
    if (error) error->clear();
    ZQ_LineReader reader;
    Text_File* in = reader.Open(report_path);
    if (!in) return Fail(error, reader.Error());
    std::string line;
    if (!Read_Data_Line(line, in) || !Read_Data_Line(line, in))
        return Fail(error, report_path + ": no event count line");
    const int n = Key_Int(line, "=", 0);
    if (n <= 0) return Fail(error, report_path + ": event count " + std::to_string(n) + ", no matrix");
    if (n > CC_MATRIX_MAX_EVENTS)
        return Fail(error, report_path + ": " + std::to_string(n) + " events do not fit the matrix (at most " +
                               std::to_string(CC_MATRIX_MAX_EVENTS) + ")");
    // The path line, then the names: a report without all of them is not
    // one this program wrote, and its count is not to be trusted.
    for (int k = 0; k <= n; ++k)
        if (!Read_Data_Line(line, in))
            return Fail(error, report_path + ": ends before its " + std::to_string(n) + " event names");

    // Cells the report names, later blocks of a pair winning; indices
    // outside the matrix and summaries before any pair line are passed over.
    std::map<long long, float> cells;
    int i = -1, j = -1;
    while (Read_Data_Line(line, in)) {
        const std::size_t at = line.find("vents[");
        if (at != std::string::npos && !Pair_Indices(line, at + 6, &i, &j)) i = j = -1;
        if (line.find("CC_mean") == std::string::npos) continue;
        if (i < 0 || j < 0 || i >= n || j >= n) continue;
        cells[static_cast<long long>(i) * n + j] = Key_Float(line, "_h =", 0.0f);
    }
    if (!matrix_path) return n;

    Replacing_File out(matrix_path);
    errno = 0;
    std::FILE* f = out.Open();
    if (!f)
        return Fail(error, std::string(matrix_path) + ": cannot be created (" +
                               (errno ? std::strerror(errno) : "not a regular file") + ")");
    unsigned char header[CC_MATRIX_HEADER_BYTES];
    Encode_CC_Matrix_Header(n, header);
    bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
    std::vector<unsigned char> row(2 * static_cast<std::size_t>(n));
    auto cell = cells.begin();
    for (int r = 0; r < n && ok; ++r) {
        std::fill(row.begin(), row.end(), static_cast<unsigned char>(0));
        const long long row_end = static_cast<long long>(r + 1) * n;
        for (; cell != cells.end() && cell->first < row_end; ++cell) {
            const auto c = static_cast<std::size_t>(cell->first - static_cast<long long>(r) * n);
            Put_Int16(row.data() + 2 * c, CC_Matrix_Cell(cell->second));
        }
        ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
    }
    if (!ok || !out.Commit()) return Fail(error, std::string(matrix_path) + ": could not be written");
    return n;
}
