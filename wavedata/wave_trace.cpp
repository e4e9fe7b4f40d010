#include "wavedata/wave_trace.h"

#include "wavedata/interval_ratio.h"
#include "wavedata/trunc_int.h"

#include "signal/fft.h"
#include "signal/geodesy.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// The capacity of a new buffer of npts samples; 0 when it would not fit.
int Initial_Capacity(int npts)
{
    if (npts <= 0) return 0;
    long long cap = (static_cast<long long>(npts) + 255) / 256 * 256;
    return cap > INT_MAX ? 0 : static_cast<int>(cap);
}

}  // namespace

ZQ_WaveTrace::ZQ_WaveTrace(int npts)
{
    const int cap = Initial_Capacity(npts);
    if (cap == 0) return;
    data_ = static_cast<float*>(std::calloc(static_cast<std::size_t>(cap), sizeof(float)));
    if (!data_) return;
    capacity_ = cap;
    npts_ = npts;
}

ZQ_WaveTrace::ZQ_WaveTrace(int npts, Unfilled)
{
    const int cap = Initial_Capacity(npts);
    if (cap == 0) return;
    data_ = static_cast<float*>(std::malloc(static_cast<std::size_t>(cap) * sizeof(float)));
    if (!data_) return;
    std::fill(data_ + npts, data_ + cap, 0.0f);
    capacity_ = cap;
    npts_ = npts;
}

ZQ_WaveTrace::~ZQ_WaveTrace() { std::free(data_); }

int ZQ_WaveTrace::GetSampleRate() const
{
    if (!(header_.SAMPLE_INTERVAL > 0)) return 0;
    return Round_Int(1.0 / header_.SAMPLE_INTERVAL);
}

int ZQ_WaveTrace::GetDelaySamples() const
{
    if (!(header_.SAMPLE_INTERVAL > 0)) return 0;
    return Trunc_Int(header_.DELAY / header_.SAMPLE_INTERVAL);
}

void ZQ_WaveTrace::Sync_Sac_Npts()
{
    if (sac_) sac_->npts = npts_;
}

void ZQ_WaveTrace::Sync_Sac_Delta()
{
    if (sac_) sac_->delta = static_cast<float>(header_.SAMPLE_INTERVAL);
}

void ZQ_WaveTrace::SetUnrecorded(std::vector<Sample_Span> spans)
{
    open_.clear();
    bridged_.clear();
    native_.reset();
    Merge_Unrecorded(std::move(spans));
}

void ZQ_WaveTrace::Merge_Unrecorded(std::vector<Sample_Span> spans)
{
    std::sort(spans.begin(), spans.end());
    unrecorded_.clear();
    for (auto [first, end] : spans) {
        first = std::max(first, 0);
        end = std::min(end, npts_);
        if (first >= end) continue;
        if (!unrecorded_.empty() && first <= unrecorded_.back().second)
            unrecorded_.back().second = std::max(unrecorded_.back().second, end);
        else
            unrecorded_.emplace_back(first, end);
    }
}

std::vector<ZQ_WaveTrace::Counted_Stretch> ZQ_WaveTrace::Merged_Counted(std::vector<Counted_Stretch> stretches)
{
    std::sort(stretches.begin(), stretches.end(),
              [](const Counted_Stretch& a, const Counted_Stretch& b) { return a.span < b.span; });
    std::vector<Counted_Stretch> merged;
    for (const Counted_Stretch& o : stretches) {
        if (o.span.first >= o.span.second) continue;
        if (!merged.empty() && o.span.first <= merged.back().span.second) {
            Counted_Stretch& last = merged.back();
            last.span.second = std::max(last.span.second, o.span.second);
            last.missing = static_cast<int>(std::min<long long>(static_cast<long long>(last.missing) + o.missing, INT_MAX));
        } else {
            merged.push_back(o);
        }
    }
    return merged;
}

std::vector<ZQ_WaveTrace::Counted_Stretch> ZQ_WaveTrace::Clipped(std::vector<Counted_Stretch> stretches) const
{
    for (Counted_Stretch& o : stretches) {
        o.span.first = std::max(o.span.first, 0);
        o.span.second = std::min(o.span.second, npts_);
    }
    return Merged_Counted(std::move(stretches));
}

std::vector<ZQ_WaveTrace::Sample_Span> ZQ_WaveTrace::Unrecorded_For_Good() const
{
    std::vector<Sample_Span> spans;
    auto o = open_.begin();
    for (const auto& [first, end] : unrecorded_) {
        int from = first;
        for (; o != open_.end() && o->span.first < end; ++o) {
            if (o->span.first > from) spans.emplace_back(from, o->span.first);
            from = std::max(from, o->span.second);
        }
        if (from < end) spans.emplace_back(from, end);
    }
    return spans;
}

void ZQ_WaveTrace::Set_Native(const Native_Samples* native)
{
    if (native)
        native_ = *native;
    else
        native_.reset();
}

void ZQ_WaveTrace::Mark_Open(Sample_Span span, int missing)
{
    native_.reset();
    std::vector<Sample_Span> spans = unrecorded_;
    spans.push_back(span);
    Merge_Unrecorded(std::move(spans));
    std::vector<Open_Stretch> open = open_;
    open.push_back({span, std::max(missing, 0)});
    open_ = Clipped(std::move(open));
}

void ZQ_WaveTrace::Mark_Bridged(Sample_Span span, int missing)
{
    native_.reset();
    std::vector<Counted_Stretch> bridged = bridged_;
    bridged.push_back({span, std::max(missing, 0)});
    bridged_ = Clipped(std::move(bridged));
}

template <class First, class End>
void ZQ_WaveTrace::Map_Unrecorded(First first_of, End end_of)
{
    auto map = [&](Sample_Span s) {
        return Sample_Span(static_cast<int>(std::clamp<long long>(first_of(s.first), 0, INT_MAX)),
                           static_cast<int>(std::clamp<long long>(end_of(s.second), 0, INT_MAX)));
    };
    if (!unrecorded_.empty()) {
        std::vector<Sample_Span> spans;
        for (const Sample_Span& s : unrecorded_) spans.push_back(map(s));
        Merge_Unrecorded(std::move(spans));
    }
    for (std::vector<Counted_Stretch>* counted : {&open_, &bridged_}) {
        if (counted->empty()) continue;
        std::vector<Counted_Stretch> moved;
        for (const Counted_Stretch& o : *counted) moved.push_back({map(o.span), o.missing});
        *counted = Clipped(std::move(moved));
    }
}

void ZQ_WaveTrace::Map_From_Native(Interval_Ratio ratio, Ratio_Phase phase)
{
    // Each output that stands for a sample of a stretch (Ratio_Span): one
    // interpolated from it, or, shrinking, one of whose samples it is, so
    // that a sample the coarser rate leaves out still counts.
    auto map = [&](Sample_Span s) {
        const auto [first, end] = Ratio_Span(s.first, s.second, ratio, phase);
        return Sample_Span(static_cast<int>(std::clamp<long long>(first, 0, INT_MAX)),
                           static_cast<int>(std::clamp<long long>(end, 0, INT_MAX)));
    };
    std::vector<Sample_Span> spans;
    std::vector<Counted_Stretch> open, bridged;
    for (const Sample_Span& f : native_->fixed) spans.push_back(map(f));
    for (const Counted_Stretch& o : native_->open) {
        spans.push_back(map(o.span));
        open.push_back({map(o.span), o.missing});
    }
    for (const Counted_Stretch& b : native_->bridged) bridged.push_back({map(b.span), b.missing});
    Merge_Unrecorded(std::move(spans));
    open_ = Clipped(std::move(open));
    bridged_ = Clipped(std::move(bridged));
}

void ZQ_WaveTrace::Shift_Unrecorded(long long shift)
{
    auto moved = [shift](int i) { return i + shift; };
    Map_Unrecorded(moved, moved);
}

bool ZQ_WaveTrace::SetSize(int n) { return Resize(n, true); }

bool ZQ_WaveTrace::SetSize(int n, Unfilled) { return Resize(n, false); }

bool ZQ_WaveTrace::Resize(int n, bool zero)
{
    if (n < 0) return false;
    if (n == 0) {
        std::free(data_);
        data_ = nullptr;
    } else {
        void* p = std::realloc(data_, static_cast<std::size_t>(n) * sizeof(float));
        if (!p) return false;
        data_ = static_cast<float*>(p);
        if (zero && n > npts_) std::fill(data_ + npts_, data_ + n, 0.0f);
    }
    npts_ = capacity_ = n;
    Sync_Sac_Npts();
    Shift_Unrecorded(0);
    return true;
}

int ZQ_WaveTrace::Reserve(int n)
{
    if (!data_) {
        if (n > 0) {
            data_ = static_cast<float*>(std::calloc(static_cast<std::size_t>(n), sizeof(float)));
            capacity_ = data_ ? n : 0;
            npts_ = 0;
        }
    } else if (capacity_ < n) {
        SetSize(n);
    }
    Sync_Sac_Npts();
    return capacity_;
}

bool ZQ_WaveTrace::Append(const ZQ_WaveTrace* other)
{
    if (!other) return false;
    const int own = npts_, add = other->npts_;
    if (static_cast<long long>(own) + add > INT_MAX) return false;
    const double other_min = other->header_.minimum, other_max = other->header_.maximum;
    if (!SetSize(own + add)) return false;
    // After SetSize `other` may be this very trace, its samples still at the front.
    if (add > 0) std::memcpy(data_ + own, other->data_, static_cast<std::size_t>(add) * sizeof(float));
    header_.minimum = std::min(header_.minimum, other_min);
    header_.maximum = std::max(header_.maximum, other_max);
    if (!other->unrecorded_.empty() && other != this) {
        std::vector<Sample_Span> spans = unrecorded_;
        for (const auto& [first, end] : other->unrecorded_) spans.emplace_back(first + own, end + own);
        Merge_Unrecorded(std::move(spans));
    }
    native_.reset();
    if (other != this) {
        for (auto [counted, more] : {std::pair{&open_, &other->open_}, {&bridged_, &other->bridged_}}) {
            std::vector<Counted_Stretch> joined = *counted;
            for (const Counted_Stretch& o : *more) joined.push_back({{o.span.first + own, o.span.second + own}, o.missing});
            *counted = Clipped(std::move(joined));
        }
    }
    return true;
}

bool ZQ_WaveTrace::SetSampleCount(int n)
{
    if (n < 0 || n > capacity_) return false;
    npts_ = n;
    Sync_Sac_Npts();
    Shift_Unrecorded(0);
    return true;
}

void ZQ_WaveTrace::Move_Picks(int by)
{
    // 0 means "no pick"; a pick that leaves the front of the data is dropped.
    for (std::int32_t& pick : header_.PICKUP) {
        if (pick == 0) continue;
        long long moved = static_cast<long long>(pick) + by;
        pick = moved > 0 ? static_cast<std::int32_t>(std::min<long long>(moved, INT_MAX)) : 0;
    }
}

void ZQ_WaveTrace::DropLeading(int k)
{
    if (k <= 0) return;
    if (k >= npts_) {
        npts_ = 0;
    } else {
        std::memmove(data_, data_ + k, static_cast<std::size_t>(npts_ - k) * sizeof(float));
        npts_ -= k;
    }
    Move_Picks(-k);
    Sync_Sac_Npts();
    Shift_Unrecorded(-static_cast<long long>(k));
    if (native_) native_->lead += k * header_.SAMPLE_INTERVAL;
}

bool ZQ_WaveTrace::Prepend(int k, float value)
{
    if (k <= 0) return true;
    const int old = npts_;
    if (static_cast<long long>(old) + k > INT_MAX || !SetSize(old + k)) return false;
    std::memmove(data_ + k, data_, static_cast<std::size_t>(old) * sizeof(float));
    std::fill(data_, data_ + k, value);
    Move_Picks(k);
    if (native_) native_->lead -= k * header_.SAMPLE_INTERVAL;
    std::vector<Sample_Span> spans{{0, k}};
    for (const auto& [first, end] : unrecorded_) spans.emplace_back(first + k, end + k);
    Merge_Unrecorded(std::move(spans));
    for (std::vector<Counted_Stretch>* counted : {&open_, &bridged_}) {
        std::vector<Counted_Stretch> moved;
        for (const Counted_Stretch& o : *counted) moved.push_back({{o.span.first + k, o.span.second + k}, o.missing});
        *counted = Clipped(std::move(moved));
    }
    return true;
}

void ZQ_WaveTrace::SetSampleInterval(double interval)
{
    header_.SAMPLE_INTERVAL = interval;
    Sync_Sac_Delta();
}

void ZQ_WaveTrace::UpdateStats(bool demean)
{
    double lo = 1e10, hi = -1e10, sum = 0;
    for (int i = 2; i < npts_ - 2; ++i) {
        const double v = data_[i];
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        sum += v;
    }
    // The full count on purpose, as the statistics always were; an empty
    // trace has mean 0 rather than 0/0.
    const double raw_mean = npts_ > 0 ? sum / npts_ : 0.0;
    const double scale = header_.DESCALING_FACTOR;
    lo *= scale;
    hi *= scale;
    double mean = raw_mean * scale;
    if (demean) {
        const float m = static_cast<float>(raw_mean);
        for (int i = 0; i < npts_; ++i) data_[i] -= m;
        hi -= mean;
        lo -= mean;
        mean = 0;
    }
    if (lo > hi) std::swap(lo, hi);
    if (hi - lo < 1e-20) {
        hi = 1e-20;
        lo = -1e-20;
    }
    header_.minimum = lo;
    header_.maximum = hi;
    header_.mean = mean;
}

void ZQ_WaveTrace::ZeroData()
{
    if (npts_ > 0) std::memset(data_, 0, static_cast<std::size_t>(npts_) * sizeof(float));
}

void ZQ_WaveTrace::SetSacHeader(const SacHeader* sac)
{
    if (!sac) return;
    if (!sac_) sac_ = std::make_unique<SacHeader>();
    if (sac_.get() != sac) *sac_ = *sac;
}

bool ZQ_WaveTrace::Resample(double new_interval)
{
    const double old_interval = header_.SAMPLE_INTERVAL;
    if (!(new_interval > 0) || !(old_interval > 0) || !std::isfinite(new_interval)) return false;
    if (std::fabs(old_interval - new_interval) < 0.0001) return true;
    Interval_Ratio ratio;
    return Interval_Ratio_Of(old_interval, new_interval, &ratio) && Resample_By(ratio);
}

bool ZQ_WaveTrace::Resample_By(Interval_Ratio ratio, Ratio_Phase phase, bool within)
{
    const int m = within ? Ratio_Count_Within(npts_, ratio, phase) : Ratio_Count(npts_, ratio, phase);
    if (m < 0) return false;
    const double old_interval = header_.SAMPLE_INTERVAL;
    std::optional<Native_Samples> own;
    if (!native_) own = Native_Samples{old_interval, 0.0, npts_, Unrecorded_For_Good(), open_, bridged_};
    if (npts_ > 0) {
        float* out = nullptr;
        if (m > 0) {
            out = static_cast<float*>(std::calloc(static_cast<std::size_t>(m), sizeof(float)));
            if (!out) return false;
            Resample_Ratio(data_, npts_, out, m, ratio, phase);
        }
        std::free(data_);
        data_ = out;
        npts_ = capacity_ = m;
    }
    for (std::int32_t& pick : header_.PICKUP) pick = Ratio_Index(pick, ratio);
    // The interval the mapping gives, not the one asked for: they differ by
    // at most the rounding of a float interval, which adds up over a day.
    header_.SAMPLE_INTERVAL = old_interval * static_cast<double>(ratio.down) / static_cast<double>(ratio.up);
    const double moved = static_cast<double>(phase.shift) / static_cast<double>(phase.scale) * header_.SAMPLE_INTERVAL;
    // The stretches come from the file's own samples, not from those of the
    // rate before: going there and back keeps them as they were.
    if (own) {
        native_ = std::move(own);
        native_->lead = moved;
        Map_From_Native(ratio, phase);
    } else {
        native_->lead += moved;
        Interval_Ratio from_own;
        // Output j lies at native position (j + lead / interval) * down / up.
        constexpr std::int64_t kScale = 1000000;
        const double shift = std::nearbyint(native_->lead / header_.SAMPLE_INTERVAL * static_cast<double>(kScale));
        if (Interval_Ratio_Of(native_->interval, header_.SAMPLE_INTERVAL, &from_own) && std::fabs(shift) < 0x1p62)
            Map_From_Native(from_own, {static_cast<std::int64_t>(shift), kScale});
    }
    Sync_Sac_Npts();
    Sync_Sac_Delta();
    return true;
}

bool ZQ_WaveTrace::Decimate(int a)
{
    if (a == 0) return false;
    if (a > 0) {
        const int m = npts_ / a;
        for (int i = 0; i < m; ++i) data_[i] = data_[a / 2 + static_cast<long long>(i) * a];
        npts_ = m;
        header_.SAMPLE_INTERVAL *= a;
        for (std::int32_t& pick : header_.PICKUP) pick /= a;
        Map_Unrecorded([=](int i) { return i / a; }, [=](int i) { return (static_cast<long long>(i) + a - 1) / a; });
    } else {
        if (a == INT_MIN) return false;
        const int up = -a;
        if (npts_ > 0) {
            const int length = FFT_Resample_Length(npts_, up, 1);
            if (length <= 0) return false;
            if (length > capacity_) {
                void* p = std::realloc(data_, static_cast<std::size_t>(length) * sizeof(float));
                if (!p) return false;
                data_ = static_cast<float*>(p);
                capacity_ = length;
            }
            const int got = FFT_Resample(data_, npts_, up, 1);
            if (got <= 0) return false;
            npts_ = got;
        }
        header_.SAMPLE_INTERVAL /= up;
        for (std::int32_t& pick : header_.PICKUP)
            pick = Trunc_Int(static_cast<double>(pick) * up);
        Map_Unrecorded([=](int i) { return i > 0 ? (static_cast<long long>(i) - 1) * up + 1 : 0LL; },
                       [=](int i) { return static_cast<long long>(i) * up; });
    }
    native_.reset();
    Sync_Sac_Npts();
    Sync_Sac_Delta();
    return true;
}

void ZQ_WaveTrace::RemoveMean(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, npts_ - 1);
    if (first <= last) {
        double sum = 0;
        for (int i = first; i <= last; ++i) sum += data_[i];
        const float m = static_cast<float>(sum / (last - first + 1));
        for (int i = 0; i < npts_; ++i) data_[i] -= m;
    }
    UpdateStats(false);
}
