// The complex Bessel core's per-process constants, kept in keyed storage.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "numlib/core/entry_frame.h"
#include "numlib/core/nml_error.h"
#include "numlib/core/nml_machine.h"
#include "numlib/core/nml_storage.h"
#include "numlib/special/cbessel_core.h"

namespace nml::special {
namespace {

constexpr float kC[33] = {
    -0.577215672f, 1.42488694f,  -0.937711596f, -0.0977347717f, 0.613061607f, 0.103554837f,
    0.383345366f,  0.167609856f, 0.342315316f,  0.187209636f,   0.30441764f,  0.203805774f,
    0.303692222f,  0.211147338f, 0.281549245f,  0.218662038f,   0.288760006f, 0.22113657f,
    0.271193117f,  0.227851644f, 0.279828906f,  0.225771978f,   0.267065346f, 0.233819246f,
    0.272079706f,  0.229730427f, 0.266232878f,  0.235577285f,   0.26651299f,  0.235242322f,
    0.263910115f,  0.234981403f, 0.265947044f};
constexpr float kD[12] = {0.166666672f,   -0.116666667f,  0.0112244897f,   -0.0283962078f,
                          0.00388183095f, -0.0125669017f, 0.00195901585f,  -0.00705867447f,
                          0.00117979746f, -0.00451456383f, 0.000788000878f, -0.0031339929f};

CbesselAllocator g_allocator = nullptr;
int g_key_made = 0;
int g_key = 0;

void Release(void* cell) { std::free(cell); }
void Make_Key() { (void)nml_tsd_key_new(&g_key, Release); }

void Fill(CbesselCell& cell)
{
    if (cell.tables_pending != 0) {
        std::memcpy(cell.c, kC, sizeof kC);
        std::memcpy(cell.d, kD, sizeof kD);
        cell.pi_hi = 3.1416015625f;
        cell.tables_pending = 0;
    }
    if (cell.eps < 0) {
        const auto eps = static_cast<float>(nml_amach(3));
        const auto tiny = static_cast<float>(nml_amach(1));
        cell.huge = static_cast<float>(nml_amach(2));
        cell.lneps = std::log(eps);
        cell.sqtiny = std::sqrt(tiny / eps);
        cell.lntiny = std::log(tiny / eps);
        cell.hugeeps = cell.huge * eps;
        cell.tinyeps = tiny / eps;
        cell.eps = eps;
    }
}

// Decimal digits of the precision.
float Digits(const CbesselCell& cell) { return -0.4343f * cell.lneps; }

float Fraction(const float* coef, int terms, float v)
{
    float p = coef[terms - 1];
    for (int k = terms - 2; k >= 0; --k) p = coef[k] / (v * p + 1);
    return p;
}

}  // namespace

void* Cbessel_Malloc(std::size_t bytes) { return g_allocator != nullptr ? g_allocator(bytes) : std::malloc(bytes); }

void* Cbessel_Work_Malloc(std::size_t bytes)
{
    return g_allocator != nullptr ? g_allocator(bytes) : nml::detail::Work_Malloc(bytes);
}

void Set_Cbessel_Allocator(CbesselAllocator allocator) { g_allocator = allocator; }

const CbesselCell* Cbessel_Cell()
{
    (void)nml_run_once(&g_key_made, Make_Key);
    auto* cell = static_cast<CbesselCell*>(nml_tsd_get(g_key));
    if (cell == nullptr) {
        cell = static_cast<CbesselCell*>(Cbessel_Malloc(sizeof(CbesselCell)));
        if (cell == nullptr || nml_tsd_set(g_key, cell) != 0) {
            std::free(cell);
            nml_err_post(NML_TERMINAL, 200);
            return nullptr;
        }
        std::memset(cell, 0, sizeof *cell);
        cell->itmax = kCbesselItmax;
        cell->eps = -1;
        cell->tables_pending = 1;
    }
    Fill(*cell);
    return cell;
}

void Drop_Cbessel_Cell()
{
    (void)nml_run_once(&g_key_made, Make_Key);
    std::free(nml_tsd_get(g_key));
    (void)nml_tsd_set(g_key, nullptr);
}

float Gamma_Fraction(const CbesselCell& cell, float v)
{
    const int terms = std::min(33, static_cast<int>(1.3f * Digits(cell) + 1.1f) + 1);
    return Fraction(cell.c, terms, v);
}

float Sine_Fraction(const CbesselCell& cell, float t)
{
    const int terms = std::min(12, static_cast<int>(0.45f * Digits(cell) + 2) + 1);
    return Fraction(cell.d, terms, t);
}

}  // namespace nml::special
