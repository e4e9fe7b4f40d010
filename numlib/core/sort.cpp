// Singleton's quicksort (median of three, a varying pivot fraction, straight
// insertion for short segments). Values compare in a total order that puts
// NaN after every number, so the sentinels the method relies on hold for any
// input.
#include "numlib/core/nml_matrix.h"

#include "numlib/core/post_error.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

namespace {

using nml::detail::kTerminal;
using nml::detail::post_with;
using Index = std::ptrdiff_t;

template <class T>
bool less(T a, T b)
{
    return a < b || (std::isnan(b) && !std::isnan(a));
}

template <class T>
class Sorter {
public:
    Sorter(T* v, int* perm) : v_(v), p_(perm) {}

    void run(Index n)
    {
        enum class Step { Start, Partition, Pop, Choose };
        Index i = 0;
        Index j = n - 1;
        Step step = Step::Start;
        for (;;) {
            switch (step) {
            case Step::Start:
                if (i == j) {
                    step = Step::Pop;
                    break;
                }
                f_ = f_ <= 0.5898437 ? f_ + 0.0390625 : f_ - 0.21875;
                step = Step::Partition;
                break;
            case Step::Partition:
                partition(i, j);
                step = Step::Choose;
                break;
            case Step::Pop:
                if (top_ == 0) return;
                --top_;
                i = lo_[top_];
                j = hi_[top_];
                step = Step::Choose;
                break;
            case Step::Choose:
                if (j - i > 10) {
                    step = Step::Partition;
                } else if (i == 0) {
                    // No element precedes it to serve as a sentinel.
                    step = Step::Start;
                } else {
                    insertion(i, j);
                    step = Step::Pop;
                }
                break;
            }
        }
    }

private:
    void swap(Index a, Index b)
    {
        std::swap(v_[a], v_[b]);
        if (p_) std::swap(p_[a], p_[b]);
    }

    void move(Index to, Index from)
    {
        v_[to] = v_[from];
        if (p_) p_[to] = p_[from];
    }

    // Splits i..j about the median of three, pushes the larger part and
    // leaves i..j at the smaller.
    void partition(Index& i, Index& j)
    {
        const Index t = i + static_cast<Index>(static_cast<double>(j - i) * f_);
        if (less(v_[t], v_[i])) swap(i, t);
        if (less(v_[j], v_[t])) {
            swap(t, j);
            if (less(v_[t], v_[i])) swap(i, t);
        }
        const T pivot = v_[t];
        Index k = i;
        Index l = j;
        for (;;) {
            do --l;
            while (less(pivot, v_[l]));
            do ++k;
            while (less(v_[k], pivot));
            if (k > l) break;
            if (v_[k] != v_[l]) swap(k, l);
        }
        if (l - i > j - k) {
            lo_[top_] = i;
            hi_[top_] = l;
            i = k;
        } else {
            lo_[top_] = k;
            hi_[top_] = j;
            j = l;
        }
        ++top_;
    }

    // Straight insertion of i..j; v[i - 1] is no larger than any of them,
    // and the walk stops at the array's start all the same.
    void insertion(Index i, Index j)
    {
        for (Index s = i; s < j; ++s) {
            if (!less(v_[s + 1], v_[s])) continue;
            const T val = v_[s + 1];
            const int pv = p_ ? p_[s + 1] : 0;
            Index d = s;
            do {
                move(d + 1, d);
                --d;
            } while (d >= 0 && less(val, v_[d]));
            v_[d + 1] = val;
            if (p_) p_[d + 1] = pv;
        }
    }

    T* v_;
    int* p_;
    double f_ = 0.375;
    // Each push holds the larger part, so fewer than 64 are ever pending.
    Index lo_[64];
    Index hi_[64];
    int top_ = 0;
};

template <class T>
void sort(const char* name, int code, int n, const T* in, T* out, int* perm)
{
    nml_err_push_name(name);
    if (n < 1) {
        post_with(kTerminal, code, {n});
    } else {
        if (in != out) std::memmove(out, in, static_cast<std::size_t>(n) * sizeof(T));
        Sorter<T>(out, perm).run(n);
    }
    nml_err_pop_name(name);
}

}  // namespace

extern "C" {

void SVRGN_d(int n, const double in[], double out[]) { sort("SVRGN", 615, n, in, out, nullptr); }
void SVRGN_f(int n, const float in[], float out[]) { sort("SVRGN", 615, n, in, out, nullptr); }
void nml_svrgp_d(int n, const double in[], double out[], int perm[]) { sort("nml_svrgp", 616, n, in, out, perm); }
void nml_svrgp_f(int n, const float in[], float out[], int perm[]) { sort("nml_svrgp", 616, n, in, out, perm); }

}  // extern "C"
