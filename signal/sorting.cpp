#include "signal/sorting.h"

void Heapsort_Short2(int n, std::int16_t* keys, std::int16_t* companion)
{
    if (n < 2) return;
    // Positions are 1-based as in the algorithm's statement.
    auto ra = [keys](int p) -> std::int16_t& { return keys[p - 1]; };
    auto rb = [companion](int p) -> std::int16_t& { return companion[p - 1]; };
    int l = n / 2 + 1, ir = n;
    for (;;) {
        std::uint16_t key;
        std::int16_t other;
        if (l > 1) {
            --l;
            key = static_cast<std::uint16_t>(ra(l));
            other = rb(l);
        } else {
            key = static_cast<std::uint16_t>(ra(ir));
            other = rb(ir);
            ra(ir) = ra(1);
            rb(ir) = rb(1);
            if (--ir == 1) {
                ra(1) = static_cast<std::int16_t>(key);
                rb(1) = other;
                return;
            }
        }
        int i = l, j = l + l;
        while (j <= ir) {
            if (j < ir && ra(j) < ra(j + 1)) ++j;
            if (key < ra(j)) {
                ra(i) = ra(j);
                rb(i) = rb(j);
                i = j;
                j += j;
            } else {
                break;
            }
        }
        ra(i) = static_cast<std::int16_t>(key);
        rb(i) = other;
    }
}

namespace {

// One algorithm for both sorts; `companion` may be null.
void Quicksort(int n, float* keys, int* companion)
{
    if (n < 2) return;
    constexpr int kInsertionBelow = 7;
    // The smaller side is sorted next and only pieces of 8 or more keys are
    // split, so each waiting range at least halves the piece still in work:
    // fewer than 31 ranges wait at once for any int n, and 64 always fit.
    constexpr int kStackSize = 128;
    int stack[kStackSize];
    int top = 0;
    // Positions are 1-based as in the algorithm's statement.
    auto arr = [keys](int p) -> float& { return keys[p - 1]; };
    auto comp = [companion](int p) -> int& { return companion[p - 1]; };
    int l = 1, ir = n;
    long long fx = 0;
    for (;;) {
        if (ir - l < kInsertionBelow) {
            for (int j = l + 1; j <= ir; ++j) {
                float a = arr(j);
                int b = companion ? comp(j) : 0;
                int i = j - 1;
                for (; i >= 1 && arr(i) > a; --i) {
                    arr(i + 1) = arr(i);
                    if (companion) comp(i + 1) = comp(i);
                }
                arr(i + 1) = a;
                if (companion) comp(i + 1) = b;
            }
            if (top == 0) return;
            ir = stack[--top];
            l = stack[--top];
            continue;
        }
        fx = (fx * 211 + 1663) % 7875;
        int iq = l + static_cast<int>(static_cast<long long>(ir - l + 1) * fx / 7875);
        float a = arr(iq);
        int b = companion ? comp(iq) : 0;
        arr(iq) = arr(l);
        if (companion) comp(iq) = comp(l);
        int i = l, j = ir;
        for (;;) {
            while (j >= 1 && a < arr(j)) --j;
            if (j <= i) {
                arr(i) = a;
                if (companion) comp(i) = b;
                break;
            }
            arr(i) = arr(j);
            if (companion) comp(i) = comp(j);
            ++i;
            while (i <= n && arr(i) < a) ++i;
            if (j <= i) {
                arr(j) = a;
                if (companion) comp(j) = b;
                i = j;
                break;
            }
            arr(j) = arr(i);
            if (companion) comp(j) = comp(i);
            --j;
        }
        if (ir - i >= i - l) {
            stack[top++] = i + 1;
            stack[top++] = ir;
            ir = i - 1;
        } else {
            stack[top++] = l;
            stack[top++] = i - 1;
            l = i + 1;
        }
    }
}

}  // namespace

void Quicksort_Index(int n, float* keys, int* companion) { Quicksort(n, keys, companion); }

void QCKSRT(int n, float* values) { Quicksort(n, values, nullptr); }

float Median_Float(float* x, int n)
{
    if (n <= 0) return 0.0f;
    if (n == 1) return x[0];
    if (n == 2) return (x[0] + x[1]) * 0.5f;
    QCKSRT(n, x);
    if (n % 2 == 1) return x[n / 2];
    return (x[n / 2 - 1] + x[n / 2]) * 0.5f;
}
