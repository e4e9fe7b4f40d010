#include "matchloc/tools/hour_pieces.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "matchloc/tools/convert_names.h"
#include "platform/format_text.h"
#include "signal/date_time.h"
#include "wavedata/trace_time.h"
#include "wavedata/trunc_int.h"

int Cut_Hour_Pieces(const SacHeader& header, const float* samples, const std::string& source,
                    const std::string& output_in, Piece_Writer* writer, Convert_Report* report)
{
    const std::string output = Folder_Path(output_in);
    const double delta = header.delta;
    const long npts = header.npts;
    std::int64_t first_us = 0;
    // An interval above an hour would leave pieces without a sample.
    if (!samples || !(delta > 0) || !(delta <= 3600.0)) {
        report->messages.push_back(source + ": no usable sampling interval, not cut into hours");
        return 0;
    }
    if (npts < HOUR_PIECE_MIN_SAMPLES || static_cast<double>(npts) * delta < HOUR_PIECE_MIN_SECONDS) {
        report->messages.push_back(Format_Text("%s: %ld samples (%.3f s), fewer than the %d samples and %.0f s "
                                               "an hour piece needs, not cut into hours",
                                               source.c_str(), npts, static_cast<double>(npts) * delta,
                                               HOUR_PIECE_MIN_SAMPLES, HOUR_PIECE_MIN_SECONDS));
        return 0;
    }
    if (!Sac_Start_Us(header, &first_us)) {
        report->messages.push_back(source + ": no reference time, not cut into hours");
        return 0;
    }
    SacHeader copy = header;
    // Hours are counted from the first sample, not from the reference time:
    // a file whose b lies hours after its reference holds those hours.
    SacHeader first = header;
    Set_Sac_Reference_Ms(&first, Floor_Div(first_us, 1000));
    DateTimeRec t;
    t.year = first.nzyear;
    t.month = 1;
    t.day = 1;
    Doy_To_Month_Day(first.nzjday, first.nzyear, &t.month, &t.day);
    t.hour = first.nzhour;
    t.minute = first.nzmin;
    t.second = static_cast<float>(first.nzsec + first.nzmsec * 0.001);
    double time = Date_To_JD(t, 0.0f);
    double span = 3600.0 - (first.nzmin * 60 + first.nzsec + first.nzmsec * 0.001);
    // Counts in double first: a tiny interval must not overflow them.
    auto samples_in = [delta, npts](double seconds, long from) {
        return static_cast<long>(std::min(seconds / delta, static_cast<double>(npts - from)));
    };
    const double interval = Decimal_Interval(header.delta);
    // Samples to the hour by the decimal interval (0.05f is a little above
    // 0.05): a piece must not begin a sample earlier each hour.
    auto samples_to = [interval, npts](double seconds) {
        return std::min(static_cast<long>(Whole_Samples(seconds / interval)), npts);
    };
    long step = samples_to(span);
    long start = 0;
    long covered = 0;  // samples 0 .. covered - 1 lie in a piece
    int pieces = 0;
    // Each later step is at least one sample (delta <= 3600 s): the loop ends.
    while (start < npts) {
        const long length = samples_in(span + 100.0, start);
        // A piece is cut for each hour the trace goes on into, but one with
        // fewer than 1000 samples or 10 s left only where its samples lie in
        // no piece yet: none may be lost at any rate.
        const bool full =
            start < npts - HOUR_PIECE_MIN_SAMPLES && static_cast<double>(length) >= HOUR_PIECE_MIN_SECONDS / delta;
        if (length < 1 || (!full && start + length <= covered)) break;
        // Each piece is named by its hour; b says where its first sample lies.
        SacHeader label = copy;
        label.b = 0;
        std::int64_t label_us = 0;
        if (Sac_Start_Us(label, &label_us))
            copy.b = static_cast<float>(
                static_cast<double>(first_us + std::llround(static_cast<double>(start) * interval * 1e6) - label_us) *
                1e-6);
        DateTimeRec p;
        JD_To_Date(time, &p, 0.0f);
        copy.npts = static_cast<std::int32_t>(length);
        copy.e = static_cast<float>(static_cast<double>(length) * delta + copy.b);
        copy.o = 0.0f;
        if (!writer->Write(Day_Folder(output, p.year, p.month, p.day), Hour_Name(p.year, p.month, p.day, p.hour, copy),
                           copy, samples + start, static_cast<std::size_t>(length)))
            break;
        ++pieces;
        covered = std::max(covered, start + length);
        start += step;
        time += (span + 0.00001) / 86400.0;
        JD_To_Date(time, &p, 0.0f);
        Set_Sac_Reference_Date(&copy, p);
        span = 3600.0;
        step = std::max(1L, samples_to(3600.0));
    }
    return pieces;
}
