// The binary Green-function table file: a header, the layers, then per
// receiver depth its medium and the rows of the strike-slip, dip-slip and
// azimuth-free sources, little-endian, plain or framed like a sequential
// unformatted file (a byte count before and after each record).
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "earth/earth_layehs.h"

namespace {

constexpr int kSsRows = 10, kDsRows = 10, kClRows = 7;
constexpr int kRowsPerDepth = kSsRows + kDsRows + kClRows;
constexpr std::uint64_t kHeaderBytes = 64;

struct Cursor {
    const std::vector<unsigned char>& bytes;
    std::size_t at = 0;

    std::int32_t I32()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(bytes[at++]) << (8 * i);
        return static_cast<std::int32_t>(v);
    }
    double F64()
    {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(bytes[at++]) << (8 * i);
        double d;
        std::memcpy(&d, &v, sizeof d);
        return d;
    }
};

// Reads records whose sizes were checked against the file beforehand; a
// framed record's byte counts must match what the record holds.
struct Records {
    Cursor c;
    bool framed;
    bool Begin(std::int64_t bytes) { return !framed || c.I32() == bytes; }
    bool End(std::int64_t bytes) { return !framed || c.I32() == bytes; }
};

struct Table_Header {
    std::int32_t layers, distances, sources, receivers;
    double r1, r2, source_first, source_last, receiver_first, receiver_last;
};

bool Mul(std::uint64_t a, std::uint64_t b, std::uint64_t& out) { return !__builtin_mul_overflow(a, b, &out); }
bool Add(std::uint64_t a, std::uint64_t b, std::uint64_t& out) { return !__builtin_add_overflow(a, b, &out); }

// Bytes the counts promise, or false when they overflow.
bool Expected_Size(const Table_Header& h, bool framed, std::uint64_t& total)
{
    const std::uint64_t mark = framed ? 8 : 0;
    std::uint64_t row = 0, rows = 0, per_depth = 0, all_depths = 0, layers = 0;
    const auto n = [](std::int32_t v) { return static_cast<std::uint64_t>(v); };
    return Mul(n(h.distances), 8, row) && Add(row, mark, row) &&
           Mul(n(h.sources), kRowsPerDepth, rows) && Mul(rows, row, per_depth) &&
           Add(per_depth, 32 + mark, per_depth) && Mul(per_depth, n(h.receivers), all_depths) &&
           Mul(n(h.layers), 32 + mark, layers) && Add(kHeaderBytes + mark, layers, total) &&
           Add(total, all_depths, total);
}

// What is wrong with the header, or "" when it describes a usable table.
std::string Header_Fault(const Table_Header& h)
{
    if (h.layers < 1) return "layer count " + std::to_string(h.layers) + " below 1";
    if (h.distances < 2) return "distance count " + std::to_string(h.distances) + " below 2";
    if (h.sources < 2) return "source-depth count " + std::to_string(h.sources) + " below 2";
    if (h.receivers < 1) return "receiver-depth count " + std::to_string(h.receivers) + " below 1";
    for (double v : {h.r1, h.r2, h.source_first, h.source_last, h.receiver_first, h.receiver_last})
        if (!std::isfinite(v)) return "header value not a number";
    if (!(h.source_last > h.source_first)) return "source depths do not increase";
    if (h.receivers > 1 && !(h.receiver_last > h.receiver_first)) return "receiver depths do not increase";
    if (!(h.r1 < h.r2) && !(h.r1 > 0 && std::fabs(h.r2) > 1)) return "distances do not increase";
    return "";
}

}  // namespace

int ZQ_Earth_LayEHS::LoadGreenFunctions(const std::string& path, std::string* error)
{
    const auto fail = [&](const std::string& what) {
        if (error) *error = path + ": " + what;
        return 0;
    };
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot open the Green-function table");
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return fail("read error");
    if (bytes.size() < kHeaderBytes) return fail("too short for a Green-function table header");

    // A framed file starts with the header's byte count, 64, and repeats it
    // after the header; a plain file with 64 or more layers does not.
    Cursor peek{bytes};
    bool framed = false;
    if (bytes.size() >= kHeaderBytes + 8 && peek.I32() == 64) {
        peek.at = kHeaderBytes + 4;
        framed = peek.I32() == 64;
    }
    Records rec{Cursor{bytes}, framed};
    rec.Begin(64);
    Table_Header h{};
    h.layers = rec.c.I32();
    h.distances = rec.c.I32();
    h.r1 = rec.c.F64();
    h.r2 = rec.c.F64();
    h.sources = rec.c.I32();
    h.source_first = rec.c.F64();
    h.source_last = rec.c.F64();
    h.receivers = rec.c.I32();
    h.receiver_first = rec.c.F64();
    h.receiver_last = rec.c.F64();
    rec.End(64);
    const std::string fault = Header_Fault(h);
    if (!fault.empty()) return fail(fault);
    std::uint64_t expected = 0;
    if (!Expected_Size(h, framed, expected) || expected != bytes.size())
        return fail("the counts (" + std::to_string(h.layers) + " layers, " + std::to_string(h.distances) +
                    " distances, " + std::to_string(h.sources) + " source depths, " + std::to_string(h.receivers) +
                    " receiver depths) do not match the " + std::to_string(bytes.size()) + " bytes of the file");

    // Sizes are now bounded by the bytes present: read everything before
    // touching the model.
    const std::size_t nd = static_cast<std::size_t>(h.distances), ns = static_cast<std::size_t>(h.sources);
    const std::size_t nr = static_cast<std::size_t>(h.receivers);
    std::vector<double> layer_values(static_cast<std::size_t>(h.layers) * 4), media(nr * 4);
    std::array<std::vector<double>, kComponents> read_tables;
    for (int c = 0; c < kSsRows + kDsRows + kClRows; ++c) read_tables[static_cast<std::size_t>(c)].resize(nr * ns * nd);
    const auto record = [&](double* into, std::size_t count) {
        const std::int64_t size = static_cast<std::int64_t>(count * 8);
        if (!rec.Begin(size)) return false;
        for (std::size_t i = 0; i < count; ++i) into[i] = rec.c.F64();
        if (!rec.End(size)) return false;
        for (std::size_t i = 0; i < count; ++i)
            if (!std::isfinite(into[i])) return false;
        return true;
    };
    for (std::size_t j = 0; j < static_cast<std::size_t>(h.layers); ++j) {
        const double* v = &layer_values[4 * j];
        if (!record(&layer_values[4 * j], 4) || !(v[1] > 0 && v[2] >= 0 && v[3] > 0))
            return fail("layer " + std::to_string(j + 1) + " is damaged or not physical");
    }
    for (std::size_t ir = 0; ir < nr; ++ir) {
        const double* v = &media[4 * ir];
        if (!record(&media[4 * ir], 4) || !(v[2] >= 0 && v[1] + 2 * v[2] > 0 && v[3] > 0))
            return fail("receiver medium " + std::to_string(ir + 1) + " is damaged or not physical");
        for (int first : {0, kSsRows, kSsRows + kDsRows}) {
            const int rows = first == kSsRows + kDsRows ? kClRows : kSsRows;
            for (std::size_t is = 0; is < ns; ++is)
                for (int c = first; c < first + rows; ++c)
                    if (!record(&read_tables[static_cast<std::size_t>(c)][(ir * ns + is) * nd], nd))
                        return fail("table row of " + component_name[static_cast<std::size_t>(c)] +
                                    " at receiver depth " + std::to_string(ir + 1) + " is damaged");
        }
    }

    std::vector<double> dist(nd);
    for (std::size_t i = 0; i < nd; ++i) {
        dist[i] = h.r1 < h.r2 ? h.r1 + static_cast<double>(i) * (h.r2 - h.r1) / static_cast<double>(nd - 1)
                              : (i == 0 ? h.r1 : dist[i - 1] * std::fabs(h.r2));
        if (!std::isfinite(dist[i]) || (i > 0 && !(dist[i] > dist[i - 1])))
            return fail("distance " + std::to_string(i + 1) + " does not increase");
    }

    FreeLayers();
    AllocLayers(h.layers - 1);
    ZQ_EarthLayer* layers = GetLayers();
    for (std::size_t j = 0; j < static_cast<std::size_t>(h.layers); ++j) {
        ZQ_EarthLayer& l = layers[j];
        l.top_depth = 0;
        l.thickness = layer_values[4 * j];
        l.vp = layer_values[4 * j + 1];
        l.vs = layer_values[4 * j + 2];
        l.rho = layer_values[4 * j + 3];
        l.mu = l.vs * l.vs * l.rho;
        l.lambda = l.vp * l.vp * l.rho - 2 * l.mu;
        l.medium = (l.lambda + l.mu) / (l.lambda + 2 * l.mu);
    }
    receiver_media.assign(nr, ZQ_EarthLayer{});
    for (std::size_t ir = 0; ir < nr; ++ir) {
        ZQ_EarthLayer& m = receiver_media[ir];
        m.top_depth = media[4 * ir];
        m.lambda = media[4 * ir + 1];
        m.mu = media[4 * ir + 2];
        m.rho = media[4 * ir + 3];
        m.vp = std::sqrt((m.lambda + 2 * m.mu) / m.rho);
        m.vs = std::sqrt(m.mu / m.rho);
        m.medium = (m.lambda + m.mu) / (m.lambda + 2 * m.mu);
    }
    distance_count = h.distances;
    distances = std::move(dist);
    source_depth_count = h.sources;
    source_depth_first = h.source_first;
    source_depth_last = h.source_last;
    source_depth_step = (h.source_last - h.source_first) / (h.sources - 1);
    receiver_depth_count = h.receivers;
    receiver_depth_first = h.receiver_first;
    receiver_depth_last = h.receiver_last;
    receiver_depth_step = h.receivers > 1 ? (h.receiver_last - h.receiver_first) / (h.receivers - 1) : 0;
    for (std::size_t c = 0; c < kComponents; ++c)
        tables[c] = read_tables[c].empty() ? std::vector<double>(nr * ns * nd, 0.0) : std::move(read_tables[c]);
    green_path = path;
    return 1;
}
