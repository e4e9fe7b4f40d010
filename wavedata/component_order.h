// Ordering the traces of one station by component letter, shared by the
// container operations that group or align three-component stations.
#pragma once

#include "wavedata/wave_trace.h"

#include <utility>

// The component letter of a trace: the third character of its channel code.
inline char Component_Letter(const ZQ_WaveTrace& t) { return t.GetTraceHeader().channel[2]; }

// Orders two or three traces (anything that dereferences to a trace) by
// component letter with the exchanges 0/1, then 1/2 and 0/1 when there is a
// third: a stable sort, so E < N < Z and R < T < Z. `c` may be null.
template <class Ptr>
void Order_By_Component(Ptr& a, Ptr& b, Ptr* c)
{
    auto out_of_order = [](const Ptr& x, const Ptr& y) {
        return Component_Letter(*x) > Component_Letter(*y);
    };
    if (out_of_order(a, b)) std::swap(a, b);
    if (!c) return;
    if (out_of_order(b, *c)) std::swap(b, *c);
    if (out_of_order(a, b)) std::swap(a, b);
}
