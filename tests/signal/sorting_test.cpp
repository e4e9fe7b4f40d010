#include "signal/sorting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

std::uint64_t Next(std::uint64_t& s)
{
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return s >> 33;
}

// Runs the separate Python statement of the algorithm
// (tests/data/quicksort_reference.py) over the given key arrays; returns one
// companion order per array.
std::vector<std::vector<int>> Reference_Orders(const std::vector<std::vector<float>>& arrays)
{
    Temp_Dir dir;
    std::string input = dir.Path() + "keys.txt";
    {
        std::ofstream out(input);
        for (const auto& keys : arrays) {
            for (float k : keys) out << k << ' ';
            out << '\n';
        }
    }
    std::string command = std::string("'") + QUORVEL_SYSTEM_PYTHON + "' '" + QUORVEL_TEST_DATA +
                          "/quicksort_reference.py' < '" + input + "'";
    std::vector<std::vector<int>> orders;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return orders;
    std::string text;
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, got);
    pclose(pipe);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line.substr(line.find('|') + 1));
        std::vector<int> order;
        for (int v; fields >> v;) order.push_back(v);
        orders.push_back(order);
    }
    return orders;
}

TEST(QuicksortIndex, EqualKeyOrderMatchesReference)
{
    // Few distinct keys, so most keys are equal to others; sizes on both
    // sides of the insertion limit and large enough to stack ranges.
    std::vector<std::vector<float>> arrays;
    std::uint64_t s = 7;
    for (int n : {8, 9, 13, 40, 101, 500, 3000}) {
        std::vector<float> keys(static_cast<std::size_t>(n));
        for (float& k : keys) k = static_cast<float>(Next(s) % 9) * 0.5f;
        arrays.push_back(keys);
    }
    arrays.push_back({5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5});
    arrays.push_back({9, 8, 7, 7, 6, 5, 4, 3, 3, 2, 1, 0});
    arrays.push_back({0, 1, 1, 2, 3, 3, 4, 5, 6, 7, 8, 8});

    std::vector<std::vector<int>> expected = Reference_Orders(arrays);
    ASSERT_EQ(expected.size(), arrays.size()) << "reference script did not run";
    for (std::size_t a = 0; a < arrays.size(); ++a) {
        std::vector<float> keys = arrays[a];
        std::vector<int> companion(keys.size());
        for (std::size_t i = 0; i < companion.size(); ++i) companion[i] = static_cast<int>(i);
        Quicksort_Index(static_cast<int>(keys.size()), keys.data(), companion.data());
        EXPECT_EQ(companion, expected[a]) << "array " << a;
        // A second call restarts the pivot sequence: same order again.
        std::vector<float> again = arrays[a];
        std::vector<int> companion2(keys.size());
        for (std::size_t i = 0; i < companion2.size(); ++i) companion2[i] = static_cast<int>(i);
        Quicksort_Index(static_cast<int>(again.size()), again.data(), companion2.data());
        EXPECT_EQ(companion2, companion);
        std::vector<float> values = arrays[a];
        QCKSRT(static_cast<int>(values.size()), values.data());
        EXPECT_EQ(values, keys);
    }
}

TEST(QuicksortIndex, LargeInputsSortCompletely)
{
    // Shapes that stress the partition; every one must come out sorted with
    // each companion still naming its key.
    const int n = 1 << 20;
    std::uint64_t s = 3;
    for (int shape = 0; shape < 4; ++shape) {
        std::vector<float> keys(n);
        for (int i = 0; i < n; ++i) {
            keys[i] = shape == 0   ? static_cast<float>(Next(s) % 1000)
                      : shape == 1 ? static_cast<float>(i)
                      : shape == 2 ? static_cast<float>(n - i)
                                   : static_cast<float>(std::min(i, n - i));
        }
        std::vector<float> original = keys;
        std::vector<int> companion(n);
        for (int i = 0; i < n; ++i) companion[i] = i;
        Quicksort_Index(n, keys.data(), companion.data());
        ASSERT_TRUE(std::is_sorted(keys.begin(), keys.end())) << shape;
        std::vector<char> seen(n, 0);
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(keys[i], original[companion[i]]) << shape;
            seen[companion[i]] = 1;
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), n);
    }
}

TEST(MedianFloat, Cases)
{
    std::vector<float> odd{3, 1, 2};
    EXPECT_EQ(Median_Float(odd.data(), 3), 2.0f);
    EXPECT_EQ(odd, (std::vector<float>{1, 2, 3}));
    std::vector<float> even{4, 1, 3, 2};
    EXPECT_EQ(Median_Float(even.data(), 4), 2.5f);
    std::vector<float> two{5, 1};
    EXPECT_EQ(Median_Float(two.data(), 2), 3.0f);
    EXPECT_EQ(two, (std::vector<float>{5, 1}));
    float one = 7;
    EXPECT_EQ(Median_Float(&one, 1), 7.0f);
    EXPECT_EQ(Median_Float(nullptr, 0), 0.0f);
}

TEST(HeapsortShort2, SortsWithCompanion)
{
    std::uint64_t s = 11;
    for (int n : {2, 3, 10, 257}) {
        std::vector<std::int16_t> keys(n), comp(n);
        for (int i = 0; i < n; ++i) {
            keys[i] = static_cast<std::int16_t>(Next(s) % 50 * 600);  // within 0..32767
            comp[i] = static_cast<std::int16_t>(i);
        }
        std::vector<std::int16_t> original = keys;
        Heapsort_Short2(n, keys.data(), comp.data());
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << n;
        std::vector<std::int16_t> order = comp;
        std::sort(order.begin(), order.end());
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(keys[i], original[comp[i]]);
            EXPECT_EQ(order[i], i);
        }
    }
    std::int16_t key = 9, other = 4;
    Heapsort_Short2(1, &key, &other);
    EXPECT_EQ(key, 9);
    EXPECT_EQ(other, 4);
}

}  // namespace
