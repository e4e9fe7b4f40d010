// Reads a "MatchLoc.inp" and prints what a detection run over it would use.
#include <cstdio>
#include <string>

#include "matchloc/read_match_loc_inp.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s MatchLoc.inp\n", argv[0]);
        return 2;
    }
    MatchLocParams p;
    std::string error;
    if (!ReadMatchLocInp(argv[1], &p, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("templates      %s (at most %d, M %.1f..%.1f, depth %.1f..%.1f km)\n",
                p.path_templ.c_str(), p.num_templ, p.Mmi, p.Mmx, p.Hmi, p.Hmx);
    std::printf("continuous     %s (names %s)\n", p.path_cont.c_str(), p.f_naming.c_str());
    std::printf("output         %s\n", p.path_out.c_str());
    std::printf("velocity model %s\n", p.velmod_1D.c_str());
    std::printf("scan           %04d-%02d-%02d %02dh to %04d-%02d-%02d %02dh\n", p.scan_start.year,
                p.scan_start.month, p.scan_start.day, p.scan_start.hour, p.scan_end.year,
                p.scan_end.month, p.scan_end.day, p.scan_end.hour);
    std::printf("sampling       %d Hz, band %.2f-%.2f Hz, filter flag %d\n", p.sampl_rate,
                p.filter_fl, p.filter_fh, p.filt_flag);
    std::printf("thresholds     CC %.2f/%.2f/%.2f (3/2/1 stations), SNR %.1f\n", p.CCmi_3sta,
                p.CCmi_2sta, p.CCmi_1sta, p.SNRmi);
    std::printf("offset grid    %.1f km x %d, %.1f km x %d\n", p.R_H, p.Grid_num_H, p.R_V,
                p.Grid_num_V);
    std::printf("run mode       %d, polygon of %zu vertices, network %s\n", p.run_flat,
                p.pline.size(), p.renam_net.empty() ? "(kept)" : p.renam_net.c_str());
    return 0;
}
