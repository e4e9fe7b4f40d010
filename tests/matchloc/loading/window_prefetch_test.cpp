// Windows read ahead of the scan: a run that reads the next window while it
// scans the current one writes the log (time stamps aside), the catalogue
// and every other file of a serial run, for any thread count.
#include <gtest/gtest.h>
#ifdef _OPENMP
#include <omp.h>
#endif

#include <filesystem>
#include <map>
#include <regex>

#include "matchloc/match_loc.h"
#include "tests/matchloc/example_run.h"
#include "tests/matchloc/match_loc_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

// Every file of `out` by name; the run log's time stamps blanked.
std::map<std::string, std::string> Outputs(const std::string& out)
{
    static const std::regex stamp(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2})");
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
        const std::string name = entry.path().filename().string();
        std::string text = example_run::Read_Text(entry.path().string());
        if (name.ends_with(".log")) text = std::regex_replace(text, stamp, "<time>");
        files[name] = text;
    }
    return files;
}

// The outputs of a run over `data` into a fresh `out`, with OpenMP limited to
// `threads` (0: as it is). Every run is made on this same thread: each must
// start its random draws afresh and draw them in the same order whichever
// thread of its team writes the catalogue.
std::map<std::string, std::string> Run_Example(const std::string& data, const std::string& out,
                                               const std::string& length_line, bool prefetch, int threads)
{
    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);
    const std::string inp = example_run::Write_Inp(data, out, length_line);
#ifdef _OPENMP
    const int before = omp_get_max_threads();
    if (threads > 0) omp_set_num_threads(threads);
#else
    (void)threads;
#endif
    CMatchLoc job;
    job.prefetch_windows = prefetch;
    EXPECT_EQ(job.Run(inp, "2019010100", "2019010102"), 1);
#ifdef _OPENMP
    omp_set_num_threads(before);
#endif
    return Outputs(out);
}

}  // namespace

TEST(WindowPrefetch, BundledExampleGivesTheSerialRunsLogCatalogueAndFiles)
{
    Temp_Dir run;
    std::filesystem::copy(example_run::Bundled(), run.Path(), std::filesystem::copy_options::recursive);
    // A damaged file in the second hour: its failure lines are logged while
    // the first hour is scanned, and must come after that hour's lines.
    Write_File(run.Path() + "continuous/2019010101.XX.LUB.BHX.sac", {'n', 'o', 't', ' ', 's', 'a', 'c'});
    const std::string out = run.Path() + "out/";
    const char* const lengths[] = {"len_fft= 14", "len_fft= 14 t_load= 1800"};
    for (const char* length : lengths) {
        SCOPED_TRACE(length);
        const auto serial = Run_Example(run.Path(), out, length, false, 0);
        const std::string log = serial.at("ML_2019010100_2019010102.log");
        ASSERT_NE(log.find("2019010101.XX.LUB.BHX.sac <time>--failed!"), std::string::npos) << log;
        ASSERT_FALSE(example_run::Catalogue_Origins(out).empty());
        for (const int threads : {1, 3, 0}) {
            SCOPED_TRACE(threads);
            const auto prefetched = Run_Example(run.Path(), out, length, true, threads);
            ASSERT_EQ(prefetched.size(), serial.size());
            for (const auto& [name, text] : serial) {
                ASSERT_EQ(prefetched.count(name), 1u) << name;
                EXPECT_EQ(prefetched.at(name), text) << name;
            }
        }
    }
}
