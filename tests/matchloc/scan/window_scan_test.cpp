#include "matchloc/scan/window_scan.h"

#include "tests/matchloc/scan/scan_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using scan_fixture::Planted;

// A homogeneous medium with straight rays: P at 6 km/s, the template event
// 8 km deep under the origin of the map, eight stations around it.
constexpr double kVp = 6.0;
constexpr double kDepth = 8.0;
constexpr double kDelta = 0.01;
constexpr double kT0 = 2458485.0;  // Julian date of sample 0

const scan_fixture::Station kStations[] = {{0.0, 4.0},  {4.2, 4.2},  {9.0, 0.0},   {8.5, -8.5},
                                           {0.0, -16.0}, {-14.1, -14.1}, {-5.0, 0.0}, {-17.7, 17.7}};
constexpr int kCount = 8;

// Each station's P waveform: 40 random tones of 1.5–8 Hz under a sharp rise
// and a 0.7 s decay, so its correlation with itself shifted by a second or
// more is small, while the coarse grid still sees it. Template windows from
// 1 s before the pick to 3 s after; events planted over 8 s.
scan_fixture::Spec Window_Spec()
{
    scan_fixture::Spec s;
    s.stations.assign(std::begin(kStations), std::end(kStations));
    s.medium = {kVp, kDepth, false};
    s.delta = kDelta;
    s.before = 1.0;
    s.after = 3.0;
    s.magnitude = 1.0f;
    std::vector<scan_fixture::Tones> tones;
    for (int k = 0; k < kCount; ++k) tones.emplace_back(scan_fixture::Tones::Shape{}, 1000u + static_cast<unsigned>(k));
    s.wave = [tones](int, int k, double tau) { return tones[static_cast<std::size_t>(k)](tau); };
    s.noise_seed = 12345;
    s.lead = 1;
    s.planted_samples = static_cast<int>(8.0 / kDelta);
    return s;
}

struct Synthetic : scan_fixture::Scan_Inputs {
    Synthetic(double seconds, const std::vector<Planted>& events, bool quiet = false)
        : Synthetic(Window_Spec(), seconds, events, quiet)
    {
    }
    Synthetic(scan_fixture::Spec made, double seconds, const std::vector<Planted>& events, bool quiet = false)
        : Scan_Inputs(std::move(made), seconds, events, quiet)
    {
        settings.chunk_length = 8192;
        settings.R_H = 2.0f;
        settings.R_V = 2.0f;
        settings.Grid_num_H = 4;
        settings.Grid_num_V = 4;
        settings.CCmi_3sta = 0.5f;
        settings.SNRmi = 6.0f;
    }

    std::vector<DetectedEvent> Scan(Scan_Listener* listener = nullptr) const
    {
        std::vector<DetectedEvent> found;
        std::string error;
        EXPECT_TRUE(Scan_Window_Kernel(settings, templates, channels, kT0, listener, found, &error)) << error;
        return found;
    }
};

double Origin_Seconds(const DetectedEvent& e)
{
    return (e.dOrigin - kT0) * 86400.0;
}

// Offset within one refinement step (0.5 km) of the truth, not mirrored.
void Expect_At(const DetectedEvent& e, const Planted& p)
{
    EXPECT_NEAR(e.fDX, p.dx, 0.5) << "east";
    EXPECT_NEAR(e.fDY, p.dy, 0.5) << "north";
    EXPECT_NEAR(e.fDZ, p.dz, 0.5) << "down";
    EXPECT_NEAR(Origin_Seconds(e), p.origin, 0.025);
    EXPECT_GT(e.fCC, 0.8f);
}

TEST(Window_Scan, PlantedEventFoundAtItsOffset)
{
    const Planted p{80.004, 1.0, -0.5, 1.0, 3.0};
    Synthetic syn(200.0, {p});
    for (bool fft : {true, false}) {
        syn.settings.use_fft = fft;
        const std::vector<DetectedEvent> found = syn.Scan();
        ASSERT_EQ(found.size(), 1u) << (fft ? "fft" : "time domain");
        Expect_At(found[0], p);
        EXPECT_EQ(found[0].nTemplate, 0);
        EXPECT_EQ(found[0].nPairs, kCount);
        ASSERT_TRUE(found[0].bMag);
        EXPECT_NEAR(found[0].fMag, 1.0 + std::log10(3.0), 0.05);
    }
}

// Events between coarse nodes: the coarse stack peaks at a compromise time
// away from the origin; the refinement finds the fine node of the event and
// with it the true origin, which the record then carries.
TEST(Window_Scan, OffNodeEventRefinedToItsTrueOrigin)
{
    struct First_Potential : Scan_Listener {
        double seconds = -1.0;
        void Potential(const DetectedEvent& e, int) override
        {
            if (seconds < 0.0) seconds = Origin_Seconds(e);
        }
    };
    const Planted cases[] = {{80.0, 0.5, 0.5, -0.5, 1.0}, {80.0, -0.5, 0.5, 0.5, 1.0}, {80.0, 0.0, 0.0, 0.5, 1.0}};
    for (const Planted& p : cases) {
        Synthetic syn(200.0, {p});
        First_Potential coarse;
        const std::vector<DetectedEvent> found = syn.Scan(&coarse);
        ASSERT_EQ(found.size(), 1u) << p.dx << " " << p.dy << " " << p.dz;
        EXPECT_GT(std::fabs(coarse.seconds - p.origin), 0.05) << "the coarse time is off the origin";
        EXPECT_NEAR(Origin_Seconds(found[0]), p.origin, 0.5 * kDelta);
        EXPECT_NEAR(found[0].fDX, p.dx, 1e-3);
        EXPECT_NEAR(found[0].fDY, p.dy, 1e-3);
        EXPECT_NEAR(found[0].fDZ, p.dz, 1e-3);
        EXPECT_GT(found[0].fCC, 0.95f);
    }
}

// The job's stack files rebuild a detection's stack from the traces it is given.
struct Restacker : Scan_Listener {
    const Synthetic* syn = nullptr;
    Chunk_Plan plan;
    Chunk_Span span;
    std::vector<const float*> rows;
    std::vector<float> at_final;
    std::vector<std::pair<float, float>> snr_final;
    void Correlated(int, const Chunk_Span& s, const float* const* r) override
    {
        span = s;
        rows.assign(r, r + syn->templates[0].channels.size());
    }
    void Final(const DetectedEvent& e, int) override
    {
        std::vector<float> stack(static_cast<std::size_t>(span.row_count));
        Stack_Offset(syn->templates[0], rows.data(), plan, span, {e.fDX, e.fDY, e.fDZ}, kDelta, stack.data());
        const long q = std::lround(e.fTime / kDelta) - span.row_first;
        at_final.push_back(stack[static_cast<std::size_t>(q)] - e.fCC);
        float snr1 = 0.0f, snr2 = 0.0f;
        Stack_SNR(stack.data(), span.row_count, static_cast<int>(q), plan.k1, plan.k2, syn->settings.SNRmi, snr1, snr2);
        snr_final.push_back({snr1 - e.fSNR1, snr2 - e.fSNR2});
    }
};

TEST(Window_Scan, StackOfADetectionFromItsTraces)
{
    Synthetic syn(200.0, {{100.0, 0.5, -1.0, 0.5, 1.0}});
    Restacker r;
    r.syn = &syn;
    ASSERT_TRUE(Plan_Chunks(syn.settings, syn.templates, syn.channels, r.plan, nullptr));
    ASSERT_EQ(syn.Scan(&r).size(), 1u);
    ASSERT_EQ(r.at_final.size(), 1u);
    EXPECT_EQ(r.at_final[0], 0.0f);
    // The ratios are those of the refined node's own stack.
    ASSERT_EQ(r.snr_final.size(), 1u);
    EXPECT_EQ(r.snr_final[0].first, 0.0f);
    EXPECT_EQ(r.snr_final[0].second, 0.0f);
}

// The coarse pass passes over blocks that cannot cross; a threshold just
// below the highest coarse stack value must still find the event, one equal
// to it must not (crossings are strict).
TEST(Window_Scan, ThresholdRightAtTheCoarsePeak)
{
    Synthetic syn(200.0, {{70.0, 1.0, 1.0, -1.0, 1.0}});
    struct Highest : Scan_Listener {
        float value = -1.0f;
        void Potential(const DetectedEvent& e, int) override { value = std::max(value, e.fCC); }
    } highest;
    syn.settings.SNRmi = 1.0f;
    syn.settings.Grid_num_H = syn.settings.Grid_num_V = 1;  // no refinement: records keep coarse values
    ASSERT_EQ(syn.Scan(&highest).size(), 1u);
    syn.settings.CCmi_3sta = std::nextafter(highest.value, 0.0f);
    const std::vector<DetectedEvent> below = syn.Scan();
    ASSERT_EQ(below.size(), 1u);
    EXPECT_EQ(below[0].fCC, highest.value);
    syn.settings.CCmi_3sta = highest.value;
    EXPECT_TRUE(syn.Scan().empty());
}

void Expect_Same(const std::vector<DetectedEvent>& one, const std::vector<DetectedEvent>& many)
{
    ASSERT_EQ(many.size(), one.size());
    for (std::size_t i = 0; i < one.size(); ++i) {
        EXPECT_EQ(one[i].fCC, many[i].fCC);
        EXPECT_EQ(one[i].fDX, many[i].fDX);
        EXPECT_EQ(one[i].fDY, many[i].fDY);
        EXPECT_EQ(one[i].fDZ, many[i].fDZ);
        EXPECT_EQ(one[i].dOrigin, many[i].dOrigin);
        EXPECT_EQ(one[i].fSNR2, many[i].fSNR2);
        EXPECT_EQ(one[i].fMag, many[i].fMag);
    }
}

TEST(Window_Scan, SameDetectionsForAnyThreadCount)
{
    Synthetic syn(200.0, {{50.0, -1.0, 1.0, 0.5, 1.0}, {120.0, 0.5, 0.5, -1.0, 2.0}});
    syn.settings.threads = 1;
    const std::vector<DetectedEvent> one = syn.Scan();
    ASSERT_EQ(one.size(), 2u);
    for (int threads : {2, 3, 8}) {  // per-template and per-pair tasks
        syn.settings.threads = threads;
        SCOPED_TRACE(threads);
        Expect_Same(one, syn.Scan());
    }
}

// Buffers kept from a scan of other data, longer chunks or another path
// leave nothing behind in the next scan.
TEST(Window_Scan, SameDetectionsAfterOtherScans)
{
    Synthetic syn(120.0, {{40.0, 1.0, -1.0, 0.5, 1.0}});
    syn.settings.threads = 4;
    const std::vector<DetectedEvent> first = syn.Scan();
    ASSERT_EQ(first.size(), 1u);
    Synthetic longer(400.0, {{60.0, -1.0, 0.5, 1.0, 2.0}, {300.0, 0.5, 1.0, -0.5, 1.0}});
    longer.settings.threads = 4;
    longer.settings.chunk_length = 1 << 15;
    EXPECT_EQ(longer.Scan().size(), 2u);
    Expect_Same(first, syn.Scan());
    syn.settings.use_fft = !syn.settings.use_fft;
    syn.Scan();
    syn.settings.use_fft = !syn.settings.use_fft;
    Expect_Same(first, syn.Scan());
}

// Counts what the scan reports.
struct Counter : Scan_Listener {
    int chunks = 0, potential = 0, finals = 0;
    void Potential(const DetectedEvent&, int) override { ++potential; }
    void Final(const DetectedEvent&, int) override { ++finals; }
    bool Chunk_Done(const Chunk_Span&, double, const std::vector<DetectedEvent>&, int) override
    {
        ++chunks;
        return true;
    }
};

TEST(Window_Scan, EventsAtChunkBordersFoundOnce)
{
    Synthetic probe(300.0, {});
    Chunk_Plan plan;
    std::string error;
    ASSERT_TRUE(Plan_Chunks(probe.settings, probe.templates, probe.channels, plan, &error)) << error;
    ASSERT_GE(plan.chunks, 4);
    // Origins on the last owned sample of chunk 0, the first of chunk 2 and
    // the first of chunk 3 shifted a little.
    std::vector<Planted> events;
    const int borders[] = {Chunk_At(plan, 1).start + Chunk_At(plan, 1).own_first - 1,
                           Chunk_At(plan, 2).start + Chunk_At(plan, 2).own_first,
                           Chunk_At(plan, 3).start + Chunk_At(plan, 3).own_first + 3};
    for (int b : borders) events.push_back({b * kDelta, 0.5, 1.0, 0.0, 1.0});
    Synthetic syn(300.0, events);
    Counter counter;
    const std::vector<DetectedEvent> found = syn.Scan(&counter);
    ASSERT_EQ(found.size(), events.size());
    for (std::size_t i = 0; i < found.size(); ++i) Expect_At(found[i], events[i]);
    EXPECT_EQ(counter.chunks, plan.chunks);
    EXPECT_EQ(counter.finals, 3);
}

TEST(Window_Scan, WindowsSharingTheirOriginsFindEachEventOnce)
{
    // Two overlapping windows of a run split their origins at sample B: an
    // event a sample before it belongs to the first, one after it to the
    // second, and chunks past the first one's share and its decision margin
    // are not scanned.
    const int B = 15000;
    const std::vector<Planted> events = {{20.0, 0.5, 1.0, 0.0, 1.0},
                                         {(B - 1) * kDelta, 0.0, 0.0, 0.0, 1.0},
                                         {B * kDelta + 7.0, 0.0, 0.0, 0.0, 1.0}};
    Synthetic syn(300.0, events);
    Synthetic first = syn, second = syn;
    first.settings.own_end = B;
    second.settings.own_first = B;
    Chunk_Plan whole, share;
    ASSERT_TRUE(Plan_Chunks(syn.settings, syn.templates, syn.channels, whole, nullptr));
    ASSERT_TRUE(Plan_Chunks(first.settings, first.templates, first.channels, share, nullptr));
    EXPECT_LT(share.chunks, whole.chunks);
    EXPECT_EQ(share.own_hi, B);
    EXPECT_EQ(Chunk_At(share, share.chunks - 1).start + Chunk_At(share, share.chunks - 1).own_end,
              B + Decision_Margin_Samples(kDelta));
    const std::vector<DetectedEvent> a = first.Scan(), b = second.Scan();
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), 1u);
    Expect_At(a[0], events[0]);
    Expect_At(a[1], events[1]);
    Expect_At(b[0], events[2]);
}

// A window that owns its origins up to sample B reads a little past it; the
// chunks before the last end by the end of its decision margin past B, so a
// loud event beyond makes only the short last chunk sum its quiet lags
// directly, and events on either side of B are found by their owner only.
TEST(Window_Scan, ChunksBeforeTheLastEndWhereTheShareEnds)
{
    const int B = 20000;
    const int peaks_end = B + Decision_Margin_Samples(kDelta);
    const std::vector<Planted> events = {{(B - 400) * kDelta, 0.5, 1.0, 0.0, 1.0},
                                         {B * kDelta + 3.0, 0.0, 0.0, 0.0, 1.0}};
    Synthetic syn(225.0, events);
    syn.settings.own_end = B;
    Chunk_Plan plan;
    ASSERT_TRUE(Plan_Chunks(syn.settings, syn.templates, syn.channels, plan, nullptr));
    ASSERT_GE(plan.chunks, 3);
    for (int k = 0; k + 1 < plan.chunks; ++k) EXPECT_LE(Chunk_At(plan, k).start + plan.length, peaks_end) << k;
    for (int k = 0; k + 1 < plan.chunks; ++k)
        EXPECT_EQ(Chunk_At(plan, k).start + Chunk_At(plan, k).own_end,
                  Chunk_At(plan, k + 1).start + Chunk_At(plan, k + 1).own_first)
            << k;
    const Chunk_Span last = Chunk_At(plan, plan.chunks - 1);
    EXPECT_EQ(last.start + last.own_end, peaks_end);
    const std::vector<DetectedEvent> found = syn.Scan();
    ASSERT_EQ(found.size(), 1u);
    Expect_At(found[0], events[0]);
}

// Events planted from 1 s before origin sample `border` to 1 s after it, off
// the coarse nodes so that the refinement moves their origin away from the
// coarse peaks, under a threshold low enough for many nodes' peaks and side
// lobes around them to cross; each is scanned by `scan`, which gives what it
// found.
template <class Scan>
void Sweep_Across(int border, double seconds, Scan scan)
{
    for (int i = -10; i <= 10; ++i) {
        const Planted p{border * kDelta + 0.1 * i, 0.5, 0.5, -0.5, 1.0};
        SCOPED_TRACE(testing::Message() << "origin " << i * 0.1 << " s from the border");
        Synthetic syn(seconds, {p});
        syn.settings.CCmi_3sta = 0.4f;
        const std::vector<DetectedEvent> found = scan(syn);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_NEAR(Origin_Seconds(found[0]), p.origin, 2 * kDelta);
    }
}

// Two events 3 s apart on either side of the border, which one table merges
// into one detection.
std::vector<Planted> Pair_Across(int border)
{
    return {{border * kDelta - 1.5, 0.5, 0.5, -0.5, 1.0}, {border * kDelta + 1.5, -0.5, 0.5, 0.5, 2.0}};
}

// Two windows of a run meeting at origin sample B: each keeps the
// detections whose final origin it owns, so every event is found once
// between them, at its origin, wherever its coarse peaks lie; and two events
// close enough to merge come out as the one detection a single window gives.
TEST(Window_Scan, WindowsMeetingAtAnOriginKeepEachEventOnce)
{
    const int B = 6000;
    auto both = [](const Synthetic& syn) {
        Synthetic first = syn, second = syn;
        first.settings.own_end = B;
        second.settings.own_first = B;
        std::vector<DetectedEvent> found = first.Scan();
        const std::vector<DetectedEvent> more = second.Scan();
        found.insert(found.end(), more.begin(), more.end());
        return found;
    };
    Sweep_Across(B, 120.0, both);

    const Synthetic pair(120.0, Pair_Across(B));
    const std::vector<DetectedEvent> whole = pair.Scan();
    ASSERT_EQ(whole.size(), 1u);
    const std::vector<DetectedEvent> split = both(pair);
    ASSERT_EQ(split.size(), 1u);
    EXPECT_EQ(split[0].dOrigin, whole[0].dOrigin);
}

// Detections of several templates merge after the table is filled when
// they have come within the merge distance: E1 (template 0's waveform) at
// B - 3 s and E2 (template 1's) at B + 3 s are filed apart, then template
// 2, template 0 dated 3 s later, moves E1's record to B, 3 s from E2's, and
// the stronger of the two is kept. The window that keeps it is the one
// owning its origin, B, not the origin of the record it took the place of.
TEST(Window_Scan, DetectionsMergedAcrossTemplatesKeptByTheOwnerOfTheOriginKept)
{
    const int B = 6000;
    scan_fixture::Spec spec = Window_Spec();
    spec.templates = 2;
    spec.wave = scan_fixture::Tones_Wave(2, kCount);
    Synthetic syn(spec, 120.0, {{B * kDelta - 3.0, 0.0, 0.0, 0.0, 1.0}});
    syn.Plant({B * kDelta + 3.0, 0.0, 0.0, 0.0, 1.0}, 1);
    Scan_Template later = syn.templates[0];
    for (Template_Channel& ch : later.channels) ch.window_start -= 3.0f;
    // Templates 0 and 1 match their events less well than template 2.
    for (Scan_Template& t : syn.templates)
        for (int p : {0, 1}) {
            std::vector<float>& w = t.channels[static_cast<std::size_t>(p)].window;
            std::fill(w.begin() + static_cast<std::ptrdiff_t>(w.size() / 2), w.end(), 0.0f);
        }
    syn.templates.push_back(later);
    const std::vector<DetectedEvent> whole = syn.Scan();
    ASSERT_EQ(whole.size(), 1u);
    ASSERT_EQ(whole[0].nTemplate, 2);
    EXPECT_NEAR(Origin_Seconds(whole[0]), B * kDelta, 2 * kDelta);

    const int border = B + static_cast<int>(1.0 / kDelta);
    Synthetic first = syn, second = syn;
    first.settings.own_end = border;
    second.settings.own_first = border;
    const std::vector<DetectedEvent> a = first.Scan(), b = second.Scan();
    ASSERT_EQ(a.size(), 1u);
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(a[0].dOrigin, whole[0].dOrigin);
}

// Windows that see the data near their border a little differently (here
// the second one's samples are labelled `shift` samples off) date an event
// near it apart, so each may keep it, or neither. Told what the first one
// kept and left to it near its end, the second catalogues the event only
// when the first did not.
TEST(Window_Scan, WindowsDatingAnEventApartCatalogueItOnce)
{
    struct Left_Here : Scan_Listener {
        std::vector<long long> origins;
        void Not_Owned(const DetectedEvent& e) override { origins.push_back(std::llround(Origin_Seconds(e) / kDelta)); }
    };
    auto samples = [](const std::vector<DetectedEvent>& found) {
        std::vector<long long> origins;
        for (const DetectedEvent& e : found) origins.push_back(std::llround(Origin_Seconds(e) / kDelta));
        return origins;
    };
    const int B = 6000;
    int apart = 0;
    for (const int shift : {-3, 3}) {
        for (int i = -5; i <= 5; ++i) {
            SCOPED_TRACE(testing::Message() << "labels " << shift << " samples off, origin " << i << " samples from B");
            Synthetic first(120.0, {{(B + i) * kDelta, 0.0, 0.0, 0.0, 1.0}});
            Synthetic second = first;
            for (std::vector<float>& x : second.data)
                std::rotate(x.begin(), shift > 0 ? x.end() - shift : x.begin() - shift, x.end());
            first.settings.own_end = B;
            second.settings.own_first = B;
            Left_Here left;
            const std::vector<DetectedEvent> kept = first.Scan(&left);
            apart += kept.size() + second.Scan().size() != 1;
            second.settings.kept_before = samples(kept);
            second.settings.left_before = left.origins;
            const std::vector<DetectedEvent> more = second.Scan();
            ASSERT_EQ(kept.size() + more.size(), 1u);
            const long long at = samples(kept.empty() ? more : kept)[0];
            EXPECT_LE(std::llabs(at - (B + i + (kept.empty() ? shift : 0))), 1);
        }
    }
    EXPECT_GT(apart, 0) << "without the hand-off, some event is kept twice or not at all";
}

// The origin the window before kept stands for the one event this window
// finds nearest to it: another event within the merge distance of that
// origin, but farther from it, is kept. E1 and E2 lie 5.1 s apart, each one
// detection; the window before dated E1 0.35 s later than this one does.
TEST(Window_Scan, AnotherEventNearOneKeptBeforeIsKept)
{
    const int B = 6000;
    const Planted e1{B * kDelta - 3.0, 0.0, 0.0, 0.0, 1.0}, e2{B * kDelta + 2.1, 0.0, 0.0, 0.0, 1.0};
    Synthetic second(120.0, {e1, e2});
    ASSERT_EQ(second.Scan().size(), 2u);
    second.settings.own_first = B;
    second.settings.kept_before = {std::llround((e1.origin + 0.35) / kDelta)};
    const std::vector<DetectedEvent> found = second.Scan();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(Origin_Seconds(found[0]), e2.origin, 2 * kDelta);
}

// Chunks of a window split its origins too: a detection near a chunk's end
// waits for the next chunk's peaks and merges with them as within one chunk,
// so events around a chunk border are found once, at their origin, and two
// close ones are the one detection a single chunk gives.
TEST(Window_Scan, EventsAroundAChunkBorderFoundOnceAsInOneChunk)
{
    Synthetic probe(200.0, {});
    Chunk_Plan plan;
    ASSERT_TRUE(Plan_Chunks(probe.settings, probe.templates, probe.channels, plan, nullptr));
    ASSERT_GE(plan.chunks, 3);
    const Chunk_Span second = Chunk_At(plan, 1);
    const int border = second.start + second.own_first;
    Sweep_Across(border, 200.0, [](const Synthetic& syn) { return syn.Scan(); });

    Synthetic pair(200.0, Pair_Across(border));
    const std::vector<DetectedEvent> chunked = pair.Scan();
    pair.settings.chunk_length = 1 << 15;  // one chunk
    const std::vector<DetectedEvent> whole = pair.Scan();
    ASSERT_EQ(whole.size(), 1u);
    ASSERT_EQ(chunked.size(), 1u);
    EXPECT_EQ(chunked[0].dOrigin, whole[0].dOrigin);
}

TEST(Window_Scan, NoiseOrSilenceGivesNothing)
{
    for (bool quiet : {false, true}) {
        Synthetic syn(300.0, {}, quiet);
        Counter counter;
        EXPECT_TRUE(syn.Scan(&counter).empty()) << quiet;
        EXPECT_EQ(counter.potential, 0);
        EXPECT_GT(counter.chunks, 1);
    }
}

TEST(Window_Scan, PlanRefusesSettingsItCannotScan)
{
    Synthetic syn(30.0, {});
    struct Case {
        const char* what;
        void (*spoil)(Synthetic&);
    } cases[] = {
        {"no window", [](Synthetic& s) { s.settings.window = 0; }},
        {"grid count 0", [](Synthetic& s) { s.settings.Grid_num_V = 0; }},
        {"negative radius", [](Synthetic& s) { s.settings.R_H = -1.0f; }},
        {"delta 0", [](Synthetic& s) { s.settings.delta = 0.0; }},
        {"short window", [](Synthetic& s) { s.templates[0].channels[0].window.pop_back(); }},
        {"unpaired", [](Synthetic& s) { s.templates[0].channels[1].continuous = 99; }},
    };
    for (const Case& c : cases) {
        Synthetic bad = syn;
        c.spoil(bad);
        Chunk_Plan plan;
        std::string error;
        EXPECT_FALSE(Plan_Chunks(bad.settings, bad.templates, bad.channels, plan, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // Too short for one complete origin: nothing to scan, no failure.
    Synthetic tiny(3.0, {});
    Chunk_Plan plan;
    ASSERT_TRUE(Plan_Chunks(tiny.settings, tiny.templates, tiny.channels, plan, nullptr));
    EXPECT_EQ(plan.chunks, 0);
    // Data a little longer than a template window with its shifts and
    // margins leave no step between chunks: one chunk holds them all.
    Synthetic short_data(8.0, {});
    ASSERT_TRUE(Plan_Chunks(short_data.settings, short_data.templates, short_data.channels, plan, nullptr));
    EXPECT_EQ(plan.step, 0);
    EXPECT_EQ(plan.chunks, 1);
    EXPECT_GE(plan.length, plan.total);
    EXPECT_TRUE(short_data.Scan().empty());
}

}  // namespace

// A last chunk that holds few samples is transformed at a shorter length;
// an event there is found as the time-domain correlation finds it.
TEST(Window_Scan, EventInAShortLastChunkFoundAsInTheTimeDomain)
{
    Synthetic probe(280.0, {});
    Chunk_Plan plan;
    ASSERT_TRUE(Plan_Chunks(probe.settings, probe.templates, probe.channels, plan, nullptr));
    const Chunk_Span last = Chunk_At(plan, plan.chunks - 1);
    ASSERT_LT(last.transform, plan.length);
    EXPECT_EQ(plan.tail_length, last.transform);
    EXPECT_GE(last.transform, plan.total - last.start);
    const int origin = last.start + (last.own_first + last.own_end) / 2;
    const Planted event{origin * kDelta, 0.5, 1.0, 0.0, 1.0};
    Synthetic syn(280.0, {event});
    const std::vector<DetectedEvent> fft = syn.Scan();
    ASSERT_EQ(fft.size(), 1u);
    Expect_At(fft[0], event);
    syn.settings.use_fft = false;
    const std::vector<DetectedEvent> direct = syn.Scan();
    ASSERT_EQ(direct.size(), 1u);
    EXPECT_EQ(fft[0].dOrigin, direct[0].dOrigin);
    EXPECT_NEAR(fft[0].fCC, direct[0].fCC, 1e-5);
    EXPECT_EQ(fft[0].fDX, direct[0].fDX);
    EXPECT_EQ(fft[0].fDY, direct[0].fDY);
    EXPECT_EQ(fft[0].fDZ, direct[0].fDZ);
}


// Fill is not data: where a channel's samples are unrecorded (its data
// there zeros with a dither, or noise left by a filter), its pair adds
// nothing to the stack nor to the pairs that divide it, so an event there is
// found as by the template without that pair: same origin, offset, CC,
// magnitude, and one pair fewer. Events elsewhere keep every pair. For a
// stretch in the middle, a late start and an early end, FFT and time domain.
TEST(Window_Scan, UnrecordedSamplesAddNothingToTheStack)
{
    const Planted in_gap{80.004, 1.0, -0.5, 1.0, 3.0}, apart{150.0, 0.0, 0.0, 0.0, 3.0};
    struct Case {
        const char* what;
        Sample_Span gap;  // s
    };
    const Case cases[] = {{"a stretch", {60, 120}}, {"a late start", {0, 110}}, {"an early end", {70, 200}}};
    const int station = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Synthetic gappy(200.0, {in_gap, apart});
        const int from = static_cast<int>(c.gap.first / kDelta), to = static_cast<int>(c.gap.second / kDelta);
        std::vector<float>& x = gappy.data[station];
        for (int i = from; i < to; ++i) x[static_cast<std::size_t>(i)] = 1e-8f * static_cast<float>((i * 7919) % 13 - 6);
        // A channel that ends early holds fewer samples.
        const bool ends = c.gap.second >= 200;
        const std::vector<Sample_Span> spans{{from, to}};
        if (ends)
            gappy.channels[station].count = from;
        else
            gappy.channels[station].unrecorded = spans;
        Synthetic without(200.0, {in_gap, apart});
        without.templates[0].channels.erase(without.templates[0].channels.begin() + station);
        without.templates[0].stations = kCount - 1;
        for (bool fft : {true, false}) {
            SCOPED_TRACE(fft ? "fft" : "time domain");
            gappy.settings.use_fft = without.settings.use_fft = fft;
            const std::vector<DetectedEvent> got = gappy.Scan(), want = without.Scan();
            ASSERT_EQ(got.size(), 2u);
            ASSERT_EQ(want.size(), 2u);
            const DetectedEvent &g = got[0], &w = want[0];
            EXPECT_EQ(g.nPairs, kCount - 1);
            EXPECT_EQ(g.dOrigin, w.dOrigin);
            EXPECT_EQ(g.fDX, w.fDX);
            EXPECT_EQ(g.fDY, w.fDY);
            EXPECT_EQ(g.fDZ, w.fDZ);
            EXPECT_NEAR(g.fCC, w.fCC, 1e-5);
            EXPECT_NEAR(g.fMag, w.fMag, 1e-5);
            Expect_At(got[1], apart);
            EXPECT_EQ(got[1].nPairs, c.gap.second < 150 ? kCount : kCount - 1);
        }
    }
}
