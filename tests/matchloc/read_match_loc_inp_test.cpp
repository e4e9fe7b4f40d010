#include "matchloc/read_match_loc_inp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "tests/support/loopback_http_server.h"
#include "tests/support/temp_dir.h"

namespace {

using Lines = std::vector<std::string>;

// A complete parameter file: 29 positions, a polygon of three vertices and
// the renaming on the line after them.
Lines Example()
{
    return {
        "path_templ= /data/templates/",
        "path_cont= \"/data/continuous data/byday/\"",
        "path_out= /data/out",
        "1D_velmod= /data/models/local.txt",
        "f_naming= YYYYMMDD.sta",
        "scan_start= 2019 01 01 00",
        "scan_end= 2019020105",
        "num_templ= 200",
        "chn_flag= 7",
        "phase= 2",
        "sampl_rate= 50",
        "filter_fl= 2.0",
        "filter_fh= 8.0",
        "filt_flag= 3",
        "len_fft= 16",
        "t_before= 1.0",
        "t_after= 3.0",
        "t_mask= 3.0",
        "CCmi= 0.25 0.5 0.8, remove_mean=0",
        "SNRmi= 8",
        "Search R_H= 2.0",
        "Grid_num_H= 20",
        "Search R_V= 2",
        "Grid_num_V= 20",
        "run_flat= 3",
        "out_flat= 4, sac_b=5, sac_len=60, m>=2.0, CC>=0.70",
        "time_zone= 8.00",
        "tz_seed_fn= 8.00",
        "Mmi=0.0, Mmx=8.0, Hmi=0.0, Hmx=30.0, Rmx=150.0",
        "Pline",
        "102.0 29.0",
        "103.5 29.0",
        "103.5 30.5",
        "renam_net= XX",
    };
}

// The example with data line `position` (1-based) replaced.
Lines With(int position, const std::string& text)
{
    Lines lines = Example();
    lines.at(position - 1) = text;
    return lines;
}

// The example without data line `position` (1-based).
Lines Without(int position, Lines lines = Example())
{
    lines.erase(lines.begin() + (position - 1));
    return lines;
}

Lines First(std::size_t count)
{
    Lines lines = Example();
    lines.resize(count);
    return lines;
}

std::string Write(const Temp_Dir& dir, const Lines& lines, const char* eol = "\n",
                  const std::string& name = "MatchLoc.inp")
{
    std::string path = dir.Path() + name;
    std::ofstream out(path, std::ios::binary);
    for (const std::string& line : lines) out << line << eol;
    return path;
}

// Every field, for whole-record comparisons with readable differences.
std::string Dump(const MatchLocParams& p)
{
    std::ostringstream o;
    auto date = [&](const DateTimeRec& t) {
        o << t.year << '/' << t.month << '/' << t.day << ' ' << t.hour << ':' << t.minute << ':'
          << t.second << '\n';
    };
    o << p.num_templ << ' ' << p.sampl_rate << ' ' << p.len_fft << ' ' << p.chn_flag << ' '
      << p.phase << ' ' << p.f_naming_code << ' ' << p.use_fft << ' ' << p.remove_mean << '\n'
      << p.t_before << ' ' << p.t_after << ' ' << p.CCmi_1sta << ' ' << p.CCmi_2sta << ' '
      << p.CCmi_3sta << ' ' << p.SNRmi << ' ' << p.out_mag_min << ' ' << p.out_cc_min << ' '
      << p.t_mask << '\n'
      << p.R_H << ' ' << p.R_V << ' ' << p.Grid_num_H << ' ' << p.Grid_num_V << ' ' << p.run_flat
      << ' ' << p.out_flat << ' ' << p.filt_flag << ' ' << p.sac_b << ' ' << p.sac_len << ' '
      << p.filter_fl << ' ' << p.filter_fh << '\n'
      << '[' << p.path_templ << "] [" << p.path_cont << "] [" << p.path_out << "] ["
      << p.f_naming << "] [" << p.velmod_1D << "] [" << p.renam_net << "]\n";
    date(p.scan_start);
    date(p.scan_end);
    o << p.time_zone << ' ' << p.tz_seed_fn << ' ' << p.t_load << ' ' << p.Mmi << ' ' << p.Mmx
      << ' ' << p.Hmi << ' ' << p.Hmx << ' ' << p.Rmx << '\n';
    for (const Polygon_Vertex& v : p.pline) o << '(' << v.x << ' ' << v.y << ')';
    return o.str();
}

MatchLocParams Read_Ok(const std::string& path)
{
    MatchLocParams p;
    std::string error;
    EXPECT_EQ(ReadMatchLocInp(path, &p, &error), 1) << error;
    return p;
}

TEST(ReadMatchLocInp, CompleteExample)
{
    Temp_Dir dir;
    MatchLocParams p = Read_Ok(Write(dir, Example()));
    EXPECT_EQ(p.path_templ, "/data/templates/");
    EXPECT_EQ(p.path_cont, "/data/continuous data/byday/");
    EXPECT_EQ(p.path_out, "/data/out/");  // the missing separator is added
    EXPECT_EQ(p.velmod_1D, "/data/models/local.txt");
    EXPECT_EQ(p.f_naming, "YYYYMMDD.sta");
    EXPECT_EQ(p.scan_start.year, 2019);
    EXPECT_EQ(p.scan_start.month, 1);
    EXPECT_EQ(p.scan_start.day, 1);
    EXPECT_EQ(p.scan_start.hour, 0);
    EXPECT_EQ(p.scan_end.year, 2019);  // the ten-digit form
    EXPECT_EQ(p.scan_end.month, 2);
    EXPECT_EQ(p.scan_end.day, 1);
    EXPECT_EQ(p.scan_end.hour, 5);
    EXPECT_EQ(p.scan_end.minute, 0);
    EXPECT_EQ(p.num_templ, 200);
    EXPECT_EQ(p.chn_flag, 7);
    EXPECT_EQ(p.phase, 2);
    EXPECT_EQ(p.sampl_rate, 50);
    EXPECT_FLOAT_EQ(p.filter_fl, 2.0f);
    EXPECT_FLOAT_EQ(p.filter_fh, 8.0f);
    EXPECT_EQ(p.filt_flag, 3);
    EXPECT_EQ(p.len_fft, 16);
    EXPECT_FLOAT_EQ(p.t_load, 0.0f);  // 16 / 50 in whole numbers
    EXPECT_FLOAT_EQ(p.t_before, 1.0f);
    EXPECT_FLOAT_EQ(p.t_after, 3.0f);
    EXPECT_FLOAT_EQ(p.t_mask, 3.0f);
    EXPECT_FLOAT_EQ(p.CCmi_3sta, 0.25f);
    EXPECT_FLOAT_EQ(p.CCmi_2sta, 0.5f);
    EXPECT_FLOAT_EQ(p.CCmi_1sta, 0.8f);
    EXPECT_EQ(p.remove_mean, 0);
    EXPECT_FLOAT_EQ(p.SNRmi, 8.0f);
    EXPECT_FLOAT_EQ(p.R_H, 2.0f);
    EXPECT_EQ(p.Grid_num_H, 20);
    EXPECT_FLOAT_EQ(p.R_V, 2.0f);
    EXPECT_EQ(p.Grid_num_V, 20);
    EXPECT_EQ(p.run_flat, 3);
    EXPECT_EQ(p.out_flat, 4);
    EXPECT_EQ(p.sac_b, 5);
    EXPECT_EQ(p.sac_len, 60);
    EXPECT_FLOAT_EQ(p.out_mag_min, 2.0f);
    EXPECT_FLOAT_EQ(p.out_cc_min, 0.7f);
    EXPECT_FLOAT_EQ(p.time_zone, 8.0f);
    EXPECT_FLOAT_EQ(p.tz_seed_fn, 8.0f);
    EXPECT_FLOAT_EQ(p.Mmi, 0.0f);
    EXPECT_FLOAT_EQ(p.Mmx, 8.0f);
    EXPECT_FLOAT_EQ(p.Hmi, 0.0f);
    EXPECT_FLOAT_EQ(p.Hmx, 30.0f);
    EXPECT_FLOAT_EQ(p.Rmx, 150.0f);
    ASSERT_EQ(p.pline.size(), 3u);
    EXPECT_EQ(p.pline[0].x, 102.0);
    EXPECT_EQ(p.pline[0].y, 29.0);
    EXPECT_EQ(p.pline[1].x, 103.5);
    EXPECT_EQ(p.pline[1].y, 29.0);
    EXPECT_EQ(p.pline[2].x, 103.5);
    EXPECT_EQ(p.pline[2].y, 30.5);
    EXPECT_EQ(p.renam_net, "XX");
    EXPECT_EQ(p.f_naming_code, 0);  // set by the run, not by the file
    EXPECT_EQ(p.use_fft, 0);
}

TEST(ReadMatchLocInp, LayoutVariantsReadTheSameRecord)
{
    Temp_Dir dir;
    std::string expected = Dump(Read_Ok(Write(dir, Example())));

    // CRLF line ends.
    EXPECT_EQ(Dump(Read_Ok(Write(dir, Example(), "\r\n", "crlf.inp"))), expected);

    // Comment and blank lines anywhere take no position.
    Lines commented;
    for (const std::string& line : Example()) {
        commented.push_back("# note");
        commented.push_back("");
        commented.push_back("   ! x= 99");
        commented.push_back("\t/ y");
        commented.push_back(line);
    }
    commented.insert(commented.begin() + 50, {"  % z", "*"});
    EXPECT_EQ(Dump(Read_Ok(Write(dir, commented, "\n", "commented.inp"))), expected);

    // A UTF-8 byte-order mark before the first line is no text.
    Lines marked = Example();
    marked.insert(marked.begin(), "\xEF\xBB\xBF# MatchLoc.inp");
    EXPECT_EQ(Dump(Read_Ok(Write(dir, marked, "\r\n", "bom.inp"))), expected);
    marked = Example();
    marked[0] = "\xEF\xBB\xBF" + marked[0];
    EXPECT_EQ(Dump(Read_Ok(Write(dir, marked, "\n", "bom2.inp"))), expected);

    // Lines much longer than the 255 characters of old readers stay whole.
    Lines long_lines = With(21, "Search R_H= 2.0" + std::string(400, ' ') + "! wide");
    EXPECT_EQ(Dump(Read_Ok(Write(dir, long_lines, "\n", "long.inp"))), expected);
}

TEST(ReadMatchLocInp, SingleLineRules)
{
    struct Case {
        int position;
        const char* text;
        const char* what;
        bool (*check)(const MatchLocParams&);
    } cases[] = {
        {15, "t_load= 3700", "t_load gives the sample count",
         [](const MatchLocParams& p) { return p.t_load == 3700.0f && p.len_fft == 185000; }},
        {15, "len_fft= 14", "an exponent gives no whole second",
         [](const MatchLocParams& p) { return p.len_fft == 14 && p.t_load == 0.0f; }},
        {15, "len= 3000", "a sample count gives seconds",
         [](const MatchLocParams& p) { return p.len_fft == 3000 && p.t_load == 60.0f; }},
        {15, "len_fft= 16, t_load= 100", "t_load wins",
         [](const MatchLocParams& p) { return p.len_fft == 5000 && p.t_load == 100.0f; }},
        {15, "nothing here", "no keyword gives the defaults",
         [](const MatchLocParams& p) { return p.len_fft == 0 && p.t_load == -1.0f; }},
        {23, "Search R_V= 1.5", "whole kilometres",
         [](const MatchLocParams& p) { return p.R_V == 1.0f; }},
        {14, "filt_flag= 2.9", "truncated toward zero",
         [](const MatchLocParams& p) { return p.filt_flag == 2; }},
        {19, "CCmi= 0.3 0.4 0.5, remove_mean=1", "three thresholds",
         [](const MatchLocParams& p) {
             return p.CCmi_3sta == 0.3f && p.CCmi_2sta == 0.4f && p.CCmi_1sta == 0.5f &&
                    p.remove_mean == 1;
         }},
        {19, "CCmi= 0.3", "missing thresholds take 0.8",
         [](const MatchLocParams& p) {
             return p.CCmi_3sta == 0.3f && p.CCmi_2sta == 0.8f && p.CCmi_1sta == 0.8f &&
                    p.remove_mean == 0;
         }},
        {19, "CCmi= 0.3, 0.4, 0.5", "thresholds separated by commas",
         [](const MatchLocParams& p) {
             return p.CCmi_3sta == 0.3f && p.CCmi_2sta == 0.4f && p.CCmi_1sta == 0.5f;
         }},
        {19, "CCmi= 0.3 0.4", "missing thresholds take 0.8",
         [](const MatchLocParams& p) { return p.CCmi_2sta == 0.4f && p.CCmi_1sta == 0.8f; }},
        {26, "out_flat= 1", "absent keywords take their defaults",
         [](const MatchLocParams& p) {
             return p.out_flat == 1 && p.sac_b == 5 && p.sac_len == 60 && p.out_mag_min == 0.0f &&
                    p.out_cc_min == 0.7f;
         }},
        {29, "Rmx=90", "absent limits take their defaults",
         [](const MatchLocParams& p) {
             return p.Mmi == 0.0f && p.Mmx == 8.0f && p.Hmi == 0.0f && p.Hmx == 8.0f &&
                    p.Rmx == 90.0f;
         }},
        {6, "scan_start=", "an empty hour is left to the caller",
         [](const MatchLocParams& p) { return p.scan_start.year == 0 && p.scan_start.hour == 0; }},
        {6, "scan_start= 20190105", "hours not given stay 0",
         [](const MatchLocParams& p) {
             return p.scan_start.year == 2019 && p.scan_start.month == 1 &&
                    p.scan_start.day == 5 && p.scan_start.hour == 0;
         }},
        {1, "path_templ= ", "an empty folder stays empty",
         [](const MatchLocParams& p) { return p.path_templ.empty(); }},
        {9, "[END] of the useful part", "a marker line takes its position with defaults",
         [](const MatchLocParams& p) { return p.chn_flag == 7 && p.phase == 2; }},
    };
    Temp_Dir dir;
    for (const Case& c : cases) {
        MatchLocParams p = Read_Ok(Write(dir, With(c.position, c.text)));
        EXPECT_TRUE(c.check(p)) << c.text << ": " << c.what << "\n" << Dump(p);
    }
}

// Lines of a polygon of 20 vertices, then `after`.
Lines Twenty_Vertices_Then(const std::string& after)
{
    Lines lines = First(29);
    lines.push_back("Pline");
    for (int i = 0; i < 20; ++i) lines.push_back(std::to_string(100 + i) + " 30");
    lines.push_back(after);
    return lines;
}

TEST(ReadMatchLocInp, PolygonAndRenaming)
{
    struct Case {
        Lines tail;  // the lines from position 30 on
        std::size_t vertices;
        const char* renam_net;
    } cases[] = {
        {{"renam_net= XX"}, 0, "XX"},                        // renaming without polygon
        {{"Pline", "102.0 29.0", "103.5 29.0", "103.5 30.5"}, 3, ""},  // polygon without renaming
        {{"Pline", "102 29", "[END]", "renam_net= XX"}, 1, ""},  // a marker ends the block
        {{}, 0, ""},                                         // position 30 is optional
        {{"anything else"}, 0, ""},
    };
    Temp_Dir dir;
    for (const Case& c : cases) {
        Lines lines = First(29);
        lines.insert(lines.end(), c.tail.begin(), c.tail.end());
        MatchLocParams p = Read_Ok(Write(dir, lines));
        EXPECT_EQ(p.pline.size(), c.vertices) << Dump(p);
        EXPECT_EQ(p.renam_net, c.renam_net) << Dump(p);
    }

    // The renaming after the most vertices a polygon has is read too (it
    // was passed over, and the channels then did not pair).
    MatchLocParams p = Read_Ok(Write(dir, Twenty_Vertices_Then("renam_net= XX")));
    ASSERT_EQ(p.pline.size(), 20u);
    EXPECT_EQ(p.pline[19].x, 119.0);
    EXPECT_EQ(p.renam_net, "XX");
}

TEST(ReadMatchLocInp, FailuresNameFileLineAndFieldAndLeaveTheRecord)
{
    struct Case {
        Lines lines;
        std::vector<std::string> parts;  // each must appear in the message
    } cases[] = {
        {First(20), {"line 20", "data line 21", "Search R_H", "missing"}},
        {First(0), {"empty", "path_templ", "missing"}},
        {With(8, "num_templ= abc"), {"line 8", "num_templ", "\"abc\" is not a number"}},
        {With(26, "out_flat= 4, sac_b=x, sac_len=60"), {"line 26", "sac_b", "\"x\""}},
        {With(26, "out_flat= 4, sac_b="), {"line 26", "sac_b", "no value"}},
        {With(11, "sampl_rate 50"), {"line 11", "sampl_rate", "no '='"}},
        {With(11, "sampl_rate= 0"), {"line 11", "sampl_rate", "at least 1"}},
        {With(16, "t_before="), {"line 16", "t_before", "no value"}},
        {With(19, "CCmi= high"), {"line 19", "CCmi", "\"high\""}},
        {With(19, "CCmi 0.3 0.4 0.5"), {"line 19", "CCmi", "no '='"}},
        {With(7, "scan_end= soon"), {"line 7", "scan_end", "\"soon\""}},
        {With(15, "len_fft= many"), {"line 15", "len_fft", "\"many\""}},
        {With(15, "t_load= 99999999"), {"line 15", "t_load", "too many samples"}},
        {With(29, "Mmi=0.0, Hmx=deep"), {"line 29", "Hmx", "\"deep\""}},
        {With(32, "103.5, 29.0"), {"line 32", "Pline", "vertex 2 \"103.5, 29.0\""}},
        // Nothing after the 20th vertex is passed over in silence.
        {Twenty_Vertices_Then("120 30"),
         {"line 51: Pline: \"120 30\" after vertex 20: a polygon has at most 20 vertices, and only renam_net= may "
          "follow them"}},
        {Twenty_Vertices_Then("renam_net XX"), {"line 51: Pline: \"renam_net XX\" after vertex 20"}},
        // A missing, repeated or misplaced line is named by its own field,
        // not by the last one the shifted lines leave short.
        {Without(10), {"line 10: phase: data line 10 (phase) is missing: this line gives sampl_rate (data line 11)"}},
        {Without(10, First(29)), {"line 10: phase: data line 10 (phase) is missing"}},
        {Without(29), {"line 29: Mmi: data line 29 (Mmi) is missing: this line gives Pline (data line 30)"}},
        {With(11, "phase= 2"),
         {"line 11: sampl_rate: data line 11 (sampl_rate) expected, but this line gives phase (data line 10): a line "
          "is repeated or out of order"}},
        {With(30, "Mmi=0.0, Mmx=8.0"), {"line 30: Pline: data line 30 (Pline) expected, but this line gives Mmi"}},
        // No window length at all is the t_load the line gives.
        {With(15, "t_load= 0"), {"line 15: t_load: t_load= 0: the seconds loaded per window must be positive"}},
        {With(15, "len_fft= 0, t_load= -5"), {"line 15: t_load: t_load= -5"}},
        // Quoted text is short and shows control bytes escaped.
        {With(11, "sampl_rate \x1b[2J" + std::string(1 << 20, 'x')),
         {"line 11: sampl_rate: no '=' in \"sampl_rate \\x1B[2Jxxx", "... (1048591 bytes)"}},
        {With(8, "num_templ= \x01" + std::string(1 << 20, '9')), {"line 8: num_templ: \"\\x0199999"}},
        {With(1, "path_templ= /" + std::string(5000, 'd')), {"line 1: path_templ: 5001 characters"}},
    };
    Temp_Dir dir;
    for (const Case& c : cases) {
        std::string path = Write(dir, c.lines);
        MatchLocParams p;
        p.num_templ = -5;
        p.renam_net = "keep";
        std::string error;
        EXPECT_EQ(ReadMatchLocInp(path, &p, &error), 0);
        EXPECT_EQ(p.num_templ, -5);
        EXPECT_EQ(p.renam_net, "keep");
        EXPECT_NE(error.find(path + ": "), std::string::npos) << error;
        for (const std::string& part : c.parts)
            EXPECT_NE(error.find(part), std::string::npos) << "want \"" << part << "\" in: " << error;
        EXPECT_LT(error.size(), path.size() + 300) << error.substr(0, 300);
        EXPECT_EQ(error.find('\x1b'), std::string::npos);
    }

    // Comment lines count in the line number the message gives.
    Lines lines = With(8, "num_templ= abc");
    lines.insert(lines.begin(), {"# MatchLoc.inp", ""});
    std::string error;
    MatchLocParams p;
    EXPECT_EQ(ReadMatchLocInp(Write(dir, lines), &p, &error), 0);
    EXPECT_NE(error.find("line 10: num_templ"), std::string::npos) << error;

    EXPECT_EQ(ReadMatchLocInp(dir.Path() + "missing.inp", &p, &error), 0);
    EXPECT_NE(error.find(dir.Path() + "missing.inp"), std::string::npos) << error;
    EXPECT_EQ(ReadMatchLocInp(dir.Path() + "missing.inp", &p, nullptr), 0);
}

TEST(ReadMatchLocInp, OverHttp)
{
    Temp_Dir dir;
    std::string local = Write(dir, Example(), "\r\n");
    Loopback_Http_Server server(dir.Path());
    ASSERT_TRUE(server.Ready()) << "python3 -m http.server did not start";

    MatchLocParams p;
    std::string error;
    ASSERT_EQ(ReadMatchLocInp(server.Url("MatchLoc.inp"), &p, &error), 1) << error;
    EXPECT_EQ(Dump(p), Dump(Read_Ok(local)));
    EXPECT_EQ(p.path_cont, "/data/continuous data/byday/");

    EXPECT_EQ(ReadMatchLocInp(server.Url("absent.inp"), &p, &error), 0);
    EXPECT_NE(error.find(server.Url("absent.inp")), std::string::npos) << error;
}

}  // namespace
