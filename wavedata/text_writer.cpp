#include "wavedata/text_writer.h"

#include "wavedata/replacing_file.h"
#include "wavedata/seg2_writer.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

int Trace_Count(const ZQ_WaveHeader* header, const ZQ_WaveData::Trace_List& traces)
{
    return std::max(0, std::min<int>(header->trace_count, static_cast<int>(traces.size())));
}

int Finish(Replacing_File& file, std::FILE* f) { return !std::ferror(f) && file.Commit() ? 1 : 0; }

}  // namespace

int Write_WaveText(const std::string& path, const ZQ_WaveHeader* header, const ZQ_WaveData::Trace_List& traces,
                   int first, int count)
{
    if (!header) return 0;
    if (count < 1 || first < 0) first = 0;
    const int ntr = Trace_Count(header, traces);
    for (int i = 0; i < ntr; ++i)
        if (!traces[static_cast<std::size_t>(i)]) return 0;
    Replacing_File file(path);
    std::FILE* f = file.Open();
    if (!f) return 0;
    const char* const* k = kSeg2Keywords;
    const ZQ_WaveHeader& h = *header;
    std::fprintf(f, "%s %s\n", k[0], h.ACQUISITION_DATE.c_str());
    std::fprintf(f, "%s %s\n", k[1], h.ACQUISITION_TIME.c_str());
    std::fprintf(f, "%s %s\n", k[3], h.TRACE_SORT.c_str());
    std::fprintf(f, "%s %s\n", k[6], h.TIMEUNITS.c_str());
    std::fprintf(f, "%s %s\n", k[7], h.WAVEUNITS.c_str());
    std::fprintf(f, "%s %s\n", k[5], h.NOTE.c_str());
    std::fprintf(f, "%s %s\n", k[8], h.COMMENTS.c_str());
    std::fprintf(f, "%s %s\n", k[9], h.RCV_NOTE.c_str());
    std::fprintf(f, "CHANNELS %d\n", ntr);
    for (int i = 0; i < ntr; ++i) {
        const ZQ_WaveTrace& tr = *traces[static_cast<std::size_t>(i)];
        const ZQ_TraceHeader& th = tr.GetTraceHeader();
        std::fprintf(f, "%s %d\n", k[15], i);
        std::fprintf(f, "%s %lf\n", k[16], first * th.SAMPLE_INTERVAL + th.DELAY);
        std::fprintf(f, "%s %e\n", k[17], th.DESCALING_FACTOR);  // as in SEG-2: small factors keep their digits
        std::fprintf(f, "%s %s\n", k[18], th.LINE_ID.c_str());
        std::fprintf(f, "%s %lf %lf %lf\n", k[19], th.RECEIVER_LOCATION[0], th.RECEIVER_LOCATION[1],
                     th.RECEIVER_LOCATION[2]);
        std::fprintf(f, "%s %le\n", k[20], th.SAMPLE_INTERVAL);
        std::fprintf(f, "%s %lf\n", k[21], th.SKEW);
        std::fprintf(f, "%s %lf %lf %lf\n", k[22], th.SOURCE_LOCATION[0], th.SOURCE_LOCATION[1],
                     th.SOURCE_LOCATION[2]);
        std::fprintf(f, "%s %d\n", k[23], th.STACK);
        std::fprintf(f, "%s %d\n", k[24], th.PICKUP[PICK_P]);
        std::fprintf(f, "%s %lf\n", k[25], th.AMPPICKUP);
        std::fprintf(f, "%s %lf\n", k[26], th.NSRATIO[PICK_P]);
        std::fprintf(f, "%s %s\n", k[27], th.NOTE.c_str());
        std::fprintf(f, "%s %lf\n", k[28], th.DRAW_SIZE_FACTOR);
        std::fprintf(f, "%s %s\n", k[29], th.UNIT.c_str());
        std::fprintf(f, "%s %lf\n", k[30], th.TIME_BEGIN);
        const int avail = std::max(0, tr.GetSampleCount() - first);
        const int n = count >= 1 ? std::min(count, avail) : tr.GetSampleCount();
        std::fprintf(f, "SAMPLES %d\n", n);
        const float* x = tr.GetData();
        for (int j = 0; j < n; ++j) {
            std::fprintf(f, "%f ", static_cast<double>(x[first + j]));
            if (j % 9 == 8 || j == n - 1) std::fputc('\n', f);
        }
    }
    return Finish(file, f);
}

int Write_WaveTextTab(const std::string& path, const ZQ_WaveHeader* header,
                      const ZQ_WaveData::Trace_List& traces, int first, int count)
{
    if (!header) return 0;
    if (count < 1 || first < 0) first = 0;
    const int ntr = Trace_Count(header, traces);
    // Rows of the shortest trace, every one of them; no trace, no row.
    int n = ntr > 0 ? (count >= 1 ? count : INT_MAX) : 0;
    for (int i = 0; i < ntr; ++i) {
        const ZQ_WaveTrace* tr = traces[static_cast<std::size_t>(i)].get();
        if (!tr) return 0;
        n = std::min(n, std::max(0, tr->GetSampleCount() - first));
    }
    Replacing_File file(path);
    std::FILE* f = file.Open();
    if (!f) return 0;
    const ZQ_WaveHeader& h = *header;
    std::fprintf(f, "TXT-TAB\t%d\t%d\n", ntr, n);
    std::fprintf(f, "DATE\t%s\n", h.ACQUISITION_DATE.c_str());
    std::fprintf(f, "TIME\t%s\n", h.ACQUISITION_TIME.c_str());
    std::fprintf(f, "UNIT\t%s\n", h.UNITS.c_str());
    std::fprintf(f, "PUNIT\t%s\n", h.WAVEUNITS.c_str());
    std::fprintf(f, "NOTES\t%s\n", h.NOTE.c_str());
    std::fprintf(f, "COMMENTS\t%s\n", h.COMMENTS.c_str());
    std::fprintf(f, "RCV_NOTE\t%s\n", h.RCV_NOTE.c_str());
    std::fprintf(f, "LAPSE\t%d.%06d\n", h.TIME_SEC_USEC.sec, h.TIME_SEC_USEC.usec);

    auto row = [&](const char* label, auto value) {
        std::fputs(label, f);
        for (int i = 0; i < ntr; ++i) value(traces[static_cast<std::size_t>(i)]->GetTraceHeader());
        std::fputc('\n', f);
    };
    row("LINE-ID", [&](const ZQ_TraceHeader& t) { std::fprintf(f, "\t%s", t.LINE_ID.c_str()); });
    row("RCV-X", [&](const ZQ_TraceHeader& t) { std::fprintf(f, "\t%lf", t.RECEIVER_LOCATION[0]); });
    row("RCV-Y", [&](const ZQ_TraceHeader& t) { std::fprintf(f, "\t%lf", t.RECEIVER_LOCATION[1]); });
    row("RCV-Z", [&](const ZQ_TraceHeader& t) { std::fprintf(f, "\t%lf", t.RECEIVER_LOCATION[2]); });
    row("DESCALE", [&](const ZQ_TraceHeader& t) { std::fprintf(f, "\t%le", t.DESCALING_FACTOR); });
    row("MAX", [&](const ZQ_TraceHeader& t) { std::fprintf(f, "\t%lf", t.maximum); });
    row("MIN", [&](const ZQ_TraceHeader& t) { std::fprintf(f, "\t%lf", t.minimum); });
    row("AVG", [&](const ZQ_TraceHeader& t) { std::fprintf(f, "\t%lf", t.mean); });
    row("S.INTERVAL", [&](const ZQ_TraceHeader& t) { std::fprintf(f, "\t%le", t.SAMPLE_INTERVAL); });
    row("DELAY", [&](const ZQ_TraceHeader& t) { std::fprintf(f, "\t%lf", first * t.SAMPLE_INTERVAL + t.DELAY); });
    row("STACK", [&](const ZQ_TraceHeader& t) { std::fprintf(f, "\t%d", t.STACK); });
    row("SAMPLES", [&](const ZQ_TraceHeader&) { std::fprintf(f, "\t%d", n); });
    for (int r = 0; r < n; ++r) {
        std::fprintf(f, "%5d", r);
        for (int i = 0; i < ntr; ++i)
            std::fprintf(f, "\t%f", static_cast<double>(traces[static_cast<std::size_t>(i)]->GetData()[first + r]));
        std::fputc('\n', f);
    }
    return Finish(file, f);
}
