// A safeguarded search: the step expands until the function rises, then
// parabolas through the bracket points are interpolated, down to tol.
#include "numlib/fitting/knot_search.h"

#include <cmath>
#include <utility>

#include "numlib/fitting/fit_common.h"

namespace nml::fit {
namespace {

enum class Go { Step, Improved, Probe, Bracket, Slopes, Request, End, Result };

// |v| with the sign of a, positive when a is 0.
template <class T>
T sgn(T v, T a)
{
    return a < T(0) ? -std::fabs(v) : std::fabs(v);
}

template <class T>
T maxr(T a, T b)
{
    return a < b ? b : a;
}

template <class T>
T minr(T a, T b)
{
    return b < a ? b : a;
}

// The start: checks, then the first step (Go::End when none fits).
template <class T>
Go first_value(T x, T lo, T hi, T step, T tol, KnotSearchState<T>& s)
{
    s.xinit = s.xbest = x;
    s.fbest = s.flast;
    s.code = 0;
    if (x < lo || x > hi) {
        s.code = 6;
        return Go::End;
    }
    s.tl = maxr(T(0), tol);
    s.dlo = x - lo;
    s.dhi = hi - x;
    s.dmax = maxr(s.dlo, s.dhi);
    if (s.tl >= s.dmax) {
        s.code = 2;
        return Go::End;
    }
    s.step = step;
    for (;;) {
        if (s.step >= T(0) && std::fabs(s.step) > s.dhi) s.step = s.dhi;
        if (s.step < T(0) && std::fabs(s.step) > s.dlo) s.step = -s.dlo;
        if (s.step == T(0)) s.step = s.dhi < s.dlo ? T(-0.01) * s.dmax : T(0.01) * s.dmax;
        if (std::fabs(s.step) < s.tl) s.step = sgn(s.tl, s.step);
        // Grow the step until its half can be told apart from the point;
        // a zero or non-finite step (NaN bounds, underflow) has no room.
        for (;;) {
            const T a = std::fabs(s.step);
            if (!std::isfinite(s.step) || a == T(0)) {
                s.code = 2;
                return Go::End;
            }
            const T half = s.xbest + T(0.5) * a;
            if (s.xbest < half && half < s.xbest + a) break;
            s.step = T(5) * s.step;
        }
        const T p = x + s.step;
        if (lo <= p && p <= hi) {
            s.phase = 1;
            return Go::Step;
        }
        if (s.code == 2) return Go::End;
        s.code = 2;
        s.step = -s.step;
    }
}

template <class T>
Go improved(KnotSearchState<T>& s, T x)
{
    s.xc = s.xbest;
    s.fc = s.fbest;
    s.xbest = x;
    s.fbest = s.flast;
    if (s.phase >= 4) return Go::Bracket;
    if (s.phase == 3) {
        s.xb = s.xa;
        s.fb = s.fa;
        s.phase = 4;
        return Go::Slopes;
    }
    if (s.phase == 2) return Go::Probe;
    if (s.nev <= 2) return Go::Step;
    s.r1 = (s.xbest - s.xc) / (s.xbest - s.xa);
    s.r2 = (s.fbest - s.fc) / (s.fbest - s.fa);
    s.g = T(9);
    if (s.r1 > s.r2) s.g = ((s.r1 - s.r2 / s.r1) * T(1.5)) / (s.r2 - s.r1);
    s.g = maxr(minr(s.g, T(9)), T(2));
    s.step = s.step * s.g;
    return Go::Step;
}

// The parabola step with its safeguards; Go::Result on convergence.
template <class T>
Go slopes(KnotSearchState<T>& s, T* xnew)
{
    using std::fabs;
    using std::swap;
    s.s1 = (s.fbest - s.fb) / (s.xbest - s.xb);
    s.s2 = (s.fc - s.fbest) / (s.xc - s.xbest);
    if (s.phase < 5) {
        s.phase = 5;
        s.bnd = T(0.01) * fabs(s.xb - s.xc);
    } else {
        s.s3 = (s.fa - s.fc) / (s.xa - s.xc);
        s.bnd = T(0);
        if (s.s2 != T(0)) {
            s.bnd = fabs(s.xb - s.xc);
            s.ratio = (s.s3 - s.s2) / (s.xb - s.xc);
            if (!(s.ratio >= T(0)))
                s.bnd = minr(s.bnd, T(0.5) * fabs(((s.xa - s.xbest) / (s.s3 - s.s2) +
                                                   (s.xb - s.xc) / (s.s2 - s.s1)) * s.s2));
        }
    }
    s.bnd = maxr(s.bnd, T(0.9) * s.tl);
    *xnew = s.xbest;
    if (s.s2 != s.s1) *xnew = ((s.xbest + s.xc) * s.s1 - (s.xb + s.xbest) * s.s2) * T(0.5) / (s.s1 - s.s2);
    s.ratio = (s.xb - s.xbest) / (s.xbest - s.xc);
    if (!(s.ratio >= T(1))) {
        swap(s.xb, s.xc);
        swap(s.fb, s.fc);
    }
    if (fabs(s.xb - s.xbest) <= s.tl) return Go::Result;
    s.ratio = (s.xb - s.xbest) / (s.xbest - s.xc);
    if (s.ratio <= T(10) && fabs(s.xb - s.xbest) <= T(2.9) * s.tl) {
        *xnew = (s.xb + s.xbest) / T(2);
        if (fabs(*xnew - s.xbest) > s.tl) *xnew = T(0.67) * s.xbest + T(0.33) * s.xb;
    } else if (s.ratio <= T(10)) {
        if (fabs(*xnew - s.xbest) < s.bnd) {
            *xnew = s.xbest + sgn(s.bnd, *xnew - s.xbest);
            if (fabs(*xnew - s.xc) < fabs(*xnew - s.xbest)) *xnew = s.xbest + sgn(s.bnd, s.xb - s.xbest);
            if (fabs(*xnew - s.xb) < fabs(*xnew - s.xbest)) *xnew = (s.xb + s.xbest) / T(2);
        }
    } else {
        s.g = T(3) * (*xnew - s.xbest) * sgn(T(1), s.xb - s.xbest);
        s.g = maxr(maxr(s.g, s.bnd), fabs(s.xbest - s.xc));
        s.g = minr(s.g, T(0.1) * fabs(s.xb - s.xbest));
        *xnew = s.xbest + sgn(s.g, s.xb - s.xbest);
    }
    const T span = s.xb - s.xbest;
    if (*xnew != s.xbest && (s.xb - *xnew) / span > T(0) && (*xnew - s.xc) / span > T(0)) return Go::Request;
    // Halve from xb towards xbest while the midpoint differs from both.
    *xnew = s.xb;
    for (;;) {
        s.xm = (*xnew + s.xbest) / T(2);
        if (!((s.xm - s.xbest) / span > T(0) && (*xnew - s.xm) / span > T(0))) break;
        *xnew = s.xm;
    }
    if (*xnew == s.xb) {
        s.code = 5;
        return Go::End;
    }
    return Go::Request;
}

template <class T>
void post_end(int code, int maxev)
{
    switch (code) {
    case 2: nml_err_post(NML_WARNING, 3061); break;
    case 3: nml_err_post(NML_WARNING, 3064); break;
    case 4: post(NML_WARNING, 3065, {maxev}); break;
    case 5: nml_err_post(NML_WARNING, 3063); break;
    case 6: nml_err_post(NML_TERMINAL, 3062); break;
    default: break;
    }
}

template <class T>
void l_knot_search(int* status, T* fx, T lo, T hi, T x0, T step, T tol, int maxev, T* xnew,
                   KnotSearchState<T>& s)
{
    using std::swap;
    if (*status != 1) {
        *status = 1;
        *xnew = x0;
        s.nev = 1;
        return;
    }
    s.entry = *status + 1;
    s.flast = *fx;
    Go go;
    if (s.nev <= 1) {
        go = first_value(*xnew, lo, hi, step, tol, s);
    } else if (s.nev == 2) {
        if (s.flast < s.fbest) {
            go = Go::Improved;
        } else {
            s.xc = *xnew;
            s.fc = s.flast;
            if (s.xbest == lo || s.xbest == hi) {
                go = Go::Probe;
            } else {
                s.step = -s.step;
                s.phase = 1;
                go = Go::Step;
            }
        }
    } else {
        s.xa = s.xc;
        s.fa = s.fc;
        if (s.flast < s.fbest) {
            go = Go::Improved;
        } else if (s.phase >= 4) {
            s.xc = *xnew;
            s.fc = s.flast;
            go = Go::Bracket;
        } else if (s.phase == 3) {
            s.code = 3;
            go = Go::End;
        } else {
            s.xb = *xnew;
            s.fb = s.flast;
            s.phase = 4;
            go = Go::Slopes;
        }
    }
    for (;;) {
        switch (go) {
        case Go::Improved: go = improved(s, *xnew); break;
        case Go::Step: {
            *xnew = s.xbest + s.step;
            const T p = s.xbest + T(1.5) * s.step;
            if (p <= lo) {
                *xnew = lo;
                s.phase = 2;
            } else if (p >= hi) {
                *xnew = hi;
                s.phase = 2;
            }
            go = Go::Request;
            break;
        }
        case Go::Probe: {
            s.phase = 3;
            const T d = maxr(T(0.9) * s.tl, T(0.01) * std::fabs(s.xbest - s.xc));
            *xnew = s.xbest + sgn(d, s.xc - s.xbest);
            if (std::fabs(*xnew - s.xbest) > std::fabs(*xnew - s.xc)) *xnew = (s.xbest + s.xc) / T(2);
            s.ratio = (s.xbest - *xnew) / (s.xbest - s.xc);
            if (s.ratio <= T(0)) {
                s.code = 3;
                go = Go::End;
            } else {
                go = Go::Request;
            }
            break;
        }
        case Go::Bracket: {
            s.ratio = (s.xbest - s.xc) / (s.xb - s.xa);
            if (s.ratio <= T(0)) {
                swap(s.xb, s.xa);
                swap(s.fb, s.fa);
            }
            // Equal values on three sides: shift the points; two rounds
            // settle it, so the loop is capped there.
            for (int round = 0; round < 2 && s.fbest != s.fb && s.fbest == s.fa && s.fbest == s.fc; ++round) {
                s.xc = s.xbest;
                s.xbest = *xnew;
                s.fc = s.fbest;
                s.fbest = s.flast;
                swap(s.xb, s.xa);
                swap(s.fb, s.fa);
            }
            go = Go::Slopes;
            break;
        }
        case Go::Slopes: go = slopes(s, xnew); break;
        case Go::Request:
            if (s.nev >= maxev) {
                s.code = 4;
                go = Go::End;
                break;
            }
            ++s.nev;
            return;
        case Go::End:
            post_end<T>(s.code, maxev);
            s.code = 0;
            go = Go::Result;
            break;
        case Go::Result:
            *xnew = s.xbest;
            *fx = s.fbest;
            *status = 2;
            return;
        }
    }
}

}  // namespace

template <class T>
void knot_search(int* status, T* fx, T lo, T hi, T x0, T step, T tol, int maxev, T* xnew,
                 KnotSearchState<T>* state)
{
    named("NML_B7VLS ", [&] { l_knot_search(status, fx, lo, hi, x0, step, tol, maxev, xnew, *state); });
}

template void knot_search<double>(int*, double*, double, double, double, double, double, int, double*,
                                  KnotSearchState<double>*);
template void knot_search<float>(int*, float*, float, float, float, float, float, int, float*,
                                 KnotSearchState<float>*);

}  // namespace nml::fit
