#include "wavedata/cm6.h"

#include "wavedata/trunc_int.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr char kAlphabet[] = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr std::int64_t kMaxMagnitude = (std::int64_t{1} << 29) - 1;
constexpr int kLineLength = 132;

void Append_Value(std::int64_t v, std::string* out)
{
    const std::int64_t m = v < 0 ? -v : v;
    int w = 4;
    while (w < 29 && m >= (std::int64_t{1} << w)) w += 5;
    const int chars = (w - 4) / 5 + 1;
    for (int k = 0; k < chars; ++k) {
        int c = static_cast<int>((m >> (w - 4 - 5 * k)) & 31);
        if (k + 1 < chars) c += 32;
        if (k == 0 && v < 0) c += 16;
        out->push_back(kAlphabet[c]);
    }
}

}  // namespace

void Difference_Ints(int* values, int n)
{
    for (int i = n - 1; i >= 1; --i)
        values[i] = static_cast<int>(static_cast<std::uint32_t>(values[i]) -
                                     static_cast<std::uint32_t>(values[i - 1]));
}

void Integrate_Ints(int* values, int n)
{
    for (int i = 1; i < n; ++i)
        values[i] = static_cast<int>(static_cast<std::uint32_t>(values[i]) +
                                     static_cast<std::uint32_t>(values[i - 1]));
}

bool Pack_Cm6(const int* values, int n, std::string* buffer, int passes)
{
    if (n <= 0) return true;
    std::vector<std::int64_t> d(values, values + n);
    for (int p = 0; p < passes; ++p)
        for (int i = n - 1; i >= 1; --i) d[static_cast<std::size_t>(i)] -= d[static_cast<std::size_t>(i - 1)];
    const std::size_t start = buffer->size();
    for (std::int64_t v : d) {
        if (v > kMaxMagnitude || v < -kMaxMagnitude) {
            buffer->resize(start);
            return false;
        }
        Append_Value(v, buffer);
    }
    return true;
}

void Samples_To_Ints(const float* samples, int n, int* out)
{
    for (int i = 0; i < n; ++i) out[i] = Trunc_Int(samples[i]);
}

int Write_Cm6(std::FILE* file, const float* samples, int n)
{
    std::vector<int> ints(static_cast<std::size_t>(n > 0 ? n : 0));
    Samples_To_Ints(samples, n, ints.data());
    return Write_Cm6_Ints(file, ints.data(), n);
}

int Write_Cm6_Ints(std::FILE* file, const int* values, int n)
{
    std::string text;
    if (!Pack_Cm6(values, n, &text, 2)) return -1;
    for (std::size_t at = 0; at < text.size(); at += kLineLength) {
        const std::size_t len = text.size() - at < kLineLength ? text.size() - at : kLineLength;
        std::fwrite(text.data() + at, 1, len, file);
        std::fputc('\n', file);
    }
    return static_cast<int>(text.size());
}

int Gse2_Checksum(const int* values, int n)
{
    constexpr std::int64_t kModulo = 100000000;
    std::int64_t sum = 0;
    for (int i = 0; i < n; ++i) {
        std::int64_t v = values[i];
        if (std::llabs(v) >= kModulo) v -= (v / kModulo) * kModulo;
        sum += v;
        if (std::llabs(sum) >= kModulo) sum -= (sum / kModulo) * kModulo;
    }
    return static_cast<int>(std::llabs(sum));
}
