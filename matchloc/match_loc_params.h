// Settings of a matched-filter detection run, as read from "MatchLoc.inp".
// The member defaults are the values the reader gives a field whose keyword
// is absent.
#pragma once

#include <string>
#include <vector>

#include "signal/date_time.h"

// One vertex of the epicentre polygon: x longitude, y latitude, degrees.
struct Polygon_Vertex {
    double x = 0.0;
    double y = 0.0;
};

struct MatchLocParams {
    int num_templ = 1;       // most templates loaded; later the number loaded
    int sampl_rate = 50;     // samples per second templates and data are resampled to
    int len_fft = 0;         // exponent below 40 (FFT); from 40 up a sample count that sets t_load too
    int chn_flag = 7;        // components: 1 east/radial, 2 north/transverse, 4 vertical; other letters always
    int phase = 2;           // 1: windows on the P pick, else on the S pick
    int f_naming_code = 0;   // file-name pattern code, set by the run from f_naming
    int use_fft = 0;         // 1 when correlation runs by FFT, set by the run
    int remove_mean = 0;     // not 0: the window scan's time-domain correlation removes window means
    float t_before = 1.0f;   // template seconds before the pick
    float t_after = 3.0f;    // template seconds after the pick
    float CCmi_1sta = 0.8f;  // CC threshold, one station
    float CCmi_2sta = 0.8f;  // two stations
    float CCmi_3sta = 0.8f;  // three or more stations (the file's first value)
    float SNRmi = 10.0f;     // least signal-to-noise ratio before and after
    float out_mag_min = 0.0f;  // "m>=": magnitude above which event waveforms are saved
    float out_cc_min = 0.7f;   // "C>=": CC above which event waveforms are saved
    float t_mask = 3.0f;       // echoed only
    float R_H = 2.0f;          // horizontal grid half-width, km
    float R_V = 2.0f;          // vertical grid half-width, km, whole numbers
    int Grid_num_H = 20;       // horizontal grid nodes per side
    int Grid_num_V = 20;       // vertical grid nodes per side
    int run_flat = 2;          // run mode
    int out_flat = 3;          // output level
    int filt_flag = 1;         // bit 1: filter continuous data; bit 2: filter and cut templates
    int sac_b = 5;             // cut start, seconds before the template's SAC zero or the detection's origin
    int sac_len = 60;          // cut length, seconds (templates and saved event waveforms)
    float filter_fl = 0.05f;   // band-pass low corner, Hz
    float filter_fh = 0.25f;   // band-pass high corner, Hz
    std::string path_templ;    // folders end with '/' when set
    std::string path_cont;
    std::string path_out;
    std::string f_naming;      // pattern of the continuous file names
    std::string velmod_1D;     // velocity-model file ("1D_velmod" in the file and the log)
    std::string renam_net;     // network code written over every trace's; "" keeps them
    DateTimeRec scan_start;    // first hour of the scan
    DateTimeRec scan_end;      // end of the scan, not included: origins before this hour
    float time_zone = 8.0f;    // catalogue header zone, hours
    float tz_seed_fn = 8.0f;   // zone of the file names and the run's hours: hours added to the data's times
    // Seconds of continuous data per window: t_load= or, from len_fft 40 up,
    // len_fft / sampl_rate; not above 0: the files' hour or day.
    float t_load = -1.0f;
    float Mmi = 0.0f;          // template magnitude window (user0 of its first record)
    float Mmx = 8.0f;
    float Hmi = 0.0f;          // template depth window, km
    float Hmx = 8.0f;
    float Rmx = 100.0f;        // largest epicentral distance of a template trace, km
    std::vector<Polygon_Vertex> pline;  // epicentre polygon, used from 3 vertices
};
