#include "earth/travel_time.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr double kRadToDeg = 57.29577951308232;

// Halving the gap between the ray parameter and its grazing limit reaches the
// spacing of doubles within about 55 rounds; from there the gap may stop
// shrinking, so the bisection needs a bound of its own.
constexpr int kMaxHalvings = 100;
constexpr int kMaxNewtonSteps = 20;
// How close the shot ray must come to the distance (km).
constexpr double kDistanceTolerance = 0.0001;

// Depths are compared in single precision, so that a point given as a float
// depth lies exactly on a boundary given as a double.
bool Reaches(double top, double z) { return static_cast<float>(top) >= static_cast<float>(z); }

// Layers of no thickness on top of the model hold no point: a point there
// belongs to the first layer below them. Returns how many there are.
int Empty_Top_Layers(const double* top, int count)
{
    int f = 0;
    while (f + 1 < count && !(top[f + 1] > top[f])) ++f;
    return f;
}

double Cosine(double sine) { return std::sqrt((1 - sine) * (1 + sine)); }

// Puts the caller's arrays back on every way out of Travel_Time.
class Model_Restore {
public:
    Model_Restore(double* top, double* slow_p, double* slow_s, int first, int count, bool swapped)
        : top_(top), slow_p_(slow_p), slow_s_(slow_s), first_(first), count_(count),
          saved_top_(top[first]), swapped_(swapped)
    {
        if (swapped_) Swap_Arrays(slow_p_ + first_, slow_s_ + first_, count_ - first_);
    }
    ~Model_Restore()
    {
        top_[first_] = saved_top_;
        if (swapped_) Swap_Arrays(slow_p_ + first_, slow_s_ + first_, count_ - first_);
    }
    Model_Restore(const Model_Restore&) = delete;
    Model_Restore& operator=(const Model_Restore&) = delete;

private:
    double* top_;
    double* slow_p_;
    double* slow_s_;
    int first_;
    int count_;
    double saved_top_;
    bool swapped_;
};

}  // namespace

double Travel_Time(double dist, double zs, double zr, int phase, double* top, double* slowP,
                   double* slowS, int count, int* err, int* layer, double* angle, double* p,
                   double* eta, FILE* log)
{
    if (count < 1) {
        *err = 1;
        return kNoRayTime;
    }
    const int empty = Empty_Top_Layers(top, count);
    top += empty;
    slowP += empty;
    slowS += empty;
    count -= empty;
    // The layer holding the shallower point becomes layer 1; layers are
    // counted from there (1 .. L) in the local tables below.
    int k = 1;
    while (k < count && !(Reaches(top[k], zr) || Reaches(top[k], zs))) ++k;
    const int g = k - 1;
    const int L = count - g;

    const int orientation = zr > zs ? -1 : 1;  // -1: the receiver is the deeper point
    const double z_shallow = zr > zs ? zs : zr;
    const double z_deep = zr > zs ? zr : zs;

    Model_Restore restore(top, slowP, slowS, g, count, phase == 2);
    top[g] = z_shallow;
    // Local layer j (1 .. L) is index g + j - 1 of the caller's arrays.
    auto tp = [&](int j) { return top[g + j - 1]; };
    // The shallower point may lie below the next top by less than the
    // single-precision depth comparison tells apart: never a negative layer.
    auto thick = [&](int j) { return std::max(0.0, tp(j + 1) - tp(j)); };
    std::vector<double> u(L + 2, 0.0), h(L + 2, 0.0), s(L + 2, 0.0), sine(L + 2, 0.0),
        cosine(L + 2, 0.0);
    for (int j = 1; j <= L; ++j) u[j] = slowP[g + j - 1];

    int m = L;
    for (int j = 1; j <= L; ++j) {
        if (Reaches(tp(j), z_deep)) {
            m = j == 1 ? 1 : j - 1;
            break;
        }
    }
    for (int j = 1; j < m; ++j) h[j] = thick(j);
    h[m] = std::fabs(z_deep - tp(m));

    // A layer of no thickness is a mere boundary: no ray runs in it, so its
    // velocity neither limits the ray parameter nor carries a head wave.
    // Layer m holds the deeper point and the last layer has no bottom.
    std::vector<char> open(L + 2, 1);
    for (int j = 1; j < L; ++j)
        if (j != m) open[j] = (j < m ? h[j] : thick(j)) > 0;
    double umin_above = HUGE_VAL;
    int first = 0;  // the first layer the ray runs in from the shallower point
    for (int j = 1; j <= m; ++j) {
        if (!open[j]) continue;
        umin_above = std::min(umin_above, u[j]);
        if (first == 0) first = j;
    }

    // Head waves along the top of each faster layer below the deeper point.
    double best = HUGE_VAL;
    double head_p = 0;
    int head_layer = 0;
    if (m < L) {
        double umin = umin_above;
        for (int c = m + 1; c <= L; ++c) {
            if (!open[c] || !(u[c] < umin)) continue;
            umin = u[c];
            const double pc = u[c];
            for (int j = 1; j < c; ++j) {
                sine[j] = pc / u[j];
                cosine[j] = Cosine(sine[j]);
                s[j] = open[j] ? 2 * thick(j) / cosine[j] : 0;
            }
            for (int j = 1; j <= m; ++j)
                if (open[j]) s[j] -= h[j] / cosine[j];
            double x = 0;
            for (int j = 1; j < c; ++j) x += s[j] * sine[j];
            if (x <= dist) {
                s[c] = dist - x;
                double time = Dot_From(s.data(), u.data(), 1, c + 1);
                if (time < best) {
                    best = time;
                    head_p = pc;
                    head_layer = c;
                }
            }
        }
    }

    // The direct ray.
    bool direct_ok = true;
    double v = 0;
    if (m > 1) {
        const double umin = umin_above;
        double x = 0;
        auto shoot = [&](bool with_derivative, double* dxdv) {
            x = 0;
            if (with_derivative) *dxdv = 0;
            for (int j = 1; j <= m; ++j) {
                s[j] = 0;
                if (!open[j]) continue;
                sine[j] = v / u[j];
                cosine[j] = Cosine(sine[j]);
                if (static_cast<float>(cosine[j]) == 0.0f) return false;
                s[j] = h[j] / cosine[j];
                x += s[j] * sine[j];
                if (with_derivative)
                    *dxdv += h[j] / (cosine[j] * cosine[j] * cosine[j] * u[j]);
            }
            return std::isfinite(x) && (!with_derivative || std::isfinite(*dxdv));
        };
        // Bisection towards the grazing ray, then Newton steps back from beyond.
        v = umin / 2;
        for (int round = 0; round < kMaxHalvings; ++round) {
            v = (v + umin) / 2;
            if (!shoot(false, nullptr)) {
                direct_ok = false;
                break;
            }
            if (!(dist - x > 0 && umin - v >= 1e-16)) break;
        }
        // Even the grazing ray falls short: no direct ray reaches that far.
        if (direct_ok && dist - x >= kDistanceTolerance) direct_ok = false;
        if (direct_ok && dist - x < 0) {
            for (int step = 0;; ++step) {
                double dxdv = 0;
                if (!shoot(true, &dxdv)) {
                    direct_ok = false;
                    break;
                }
                // The path always belongs to the last v: stop before a step
                // that would not be shot again.
                if (std::fabs(dist - x) < kDistanceTolerance || step == kMaxNewtonSteps) break;
                v += (dist - x) / dxdv;
            }
        }
        if (!direct_ok && log) std::fprintf(log, " Error in Travel_Time: fHs=%f, lhpz=%d\n", z_deep, m);
    } else {
        const double hm = h[1];
        s[1] = std::sqrt(std::max(0.0, (dist + hm) * (dist + hm) - 2 * dist * hm));
        v = s[1] > 0 ? dist * u[1] / s[1] : 0;
    }

    double direct_time = 0;
    if (direct_ok && m > 1) {
        // p X + sum of h eta: unlike the sum of path lengths times slownesses
        // it is stationary in p, so a ray that grazes a thin layer, whose
        // path length there p cannot resolve, still gets its time.
        direct_time = v * dist;
        for (int j = 1; j <= m; ++j)
            if (open[j]) direct_time += h[j] * cosine[j] * u[j];
        direct_ok = std::isfinite(direct_time);
    } else if (direct_ok) {
        direct_time = s[1] * u[1];
        direct_ok = std::isfinite(direct_time);
    }
    if (!direct_ok && head_layer == 0) {
        *err = 1;
        return kNoRayTime;
    }
    double sin_m;
    // Ties go to the direct ray.
    const bool direct = direct_ok && best >= direct_time;
    if (direct) best = direct_time;
    if (direct) {
        *p = v;
        *layer = m;
        sin_m = v / u[m];
        double clamped = sin_m;
        if (clamped > 1) {
            if (log) std::fprintf(log, " >>>>>>>>>>>>>> T1:%f", clamped);
            clamped = 1;
        }
        *eta = Cosine(clamped) * u[m] * orientation;
    } else {
        *p = head_p;
        *layer = head_layer;
        sin_m = -head_p / u[m];
        *eta = -Cosine(head_p / u[m]) * u[m];
    }

    // Take-off angle from the downward vertical: a direct ray from the deeper
    // point leaves upward, a head wave always downward.
    double sa = std::fabs(sin_m);
    const double j_sign = direct ? -1 : 1;
    if (orientation == 1) {
        *angle = std::atan2(sa, j_sign * std::sqrt(std::fabs(1 - sa * sa))) * kRadToDeg;
    } else {
        sa = sa * u[m] / u[first];
        *angle = std::atan2(sa, j_sign * std::sqrt(std::fabs(1 - sa * sa))) * kRadToDeg;
        if (direct) *angle = 180 - *angle;
    }
    return best;
}

double Travel_Time_Min(double dist, double zs, double zr, int phase, double* top, double* slowP,
                       double* slowS, int count, int* err, int* layer, double* angle, double* p,
                       double* eta, FILE* log)
{
    // Layers of no thickness are mere boundaries. Left in, they would sway the
    // tests below that decide whether the turned model is tried.
    std::vector<double> kept_top, kept_p, kept_s;
    if (std::adjacent_find(top, top + count, [](double a, double b) { return !(b > a); }) != top + count) {
        for (int i = 0; i < count; ++i) {
            if (i + 1 < count && !(top[i + 1] > top[i])) continue;
            kept_top.push_back(top[i]);
            kept_p.push_back(slowP[i]);
            kept_s.push_back(slowS[i]);
        }
        top = kept_top.data();
        slowP = kept_p.data();
        slowS = kept_s.data();
        count = static_cast<int>(kept_top.size());
    }
    int err1 = 0;
    double time = Travel_Time(dist, zs, zr, phase, top, slowP, slowS, count, &err1, layer, angle, p,
                              eta, log);
    auto done = [&]() {
        if (err1) *err = 1;
        return time;
    };
    if (count < 2 || (phase != 1 && phase != 2)) return done();

    int k0 = 0;
    while (k0 < count && !(Reaches(top[k0], zr) || Reaches(top[k0], zs))) ++k0;
    const int q = k0 == 1 ? 1 : k0 - 1;
    if (q < 1) return done();
    // The layer of the deeper point.
    int r = q - 1;
    for (int i = count - 1; i >= q; --i) {
        if (static_cast<float>(top[i]) < static_cast<float>(zr) ||
            static_cast<float>(top[i]) < static_cast<float>(zs)) {
            r = i;
            break;
        }
    }
    if (r < 2 && slowP[1] < slowP[0]) return done();
    const double* u = phase == 1 ? slowP : slowS;
    int j = 1;
    while (j <= r && static_cast<float>(u[j]) >= static_cast<float>(u[j - 1])) ++j;
    if (j == r + 1) return done();  // no faster layer above the deeper point
    if (top[j] > zr || top[j] > zs) return done();

    // Depth measured upward from the deeper point.
    const double deep = std::max(zr, zs);
    std::vector<double> top2(r + 1), slow_p2(r + 1), slow_s2(r + 1);
    top2[0] = 0;
    for (int i = 0; i <= r; ++i) {
        if (i > 0) top2[i] = deep - top[r + 1 - i];
        slow_p2[i] = slowP[r - i];
        slow_s2[i] = slowS[r - i];
    }
    int err2 = 0, layer2 = 0;
    double angle2 = 0, p2 = 0, eta2 = 0;
    double time2 = Travel_Time(dist, deep - zs, deep - zr, phase, top2.data(), slow_p2.data(),
                               slow_s2.data(), r + 1, &err2, &layer2, &angle2, &p2, &eta2, log);
    if (!err2 && (err1 || time > time2)) {
        err1 = 0;
        time = time2;
        *layer = layer2;
        *angle = 180 - angle2;
        *p = p2;
        *eta = eta2;
    }
    return done();
}

void Reverse_Array(int n, double* a)
{
    for (int i = 0; i < n / 2; ++i) std::swap(a[i], a[n - 1 - i]);
}

void Swap_Arrays(double* a, double* b, int n)
{
    for (int i = 0; i < n; ++i) std::swap(a[i], b[i]);
}

double Dot_From(const double* a, const double* b, int from, int n)
{
    double sum = 0;
    for (int i = from; i < n; ++i) sum += a[i] * b[i];
    return sum;
}
