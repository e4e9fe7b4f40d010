// Waveform readers given what is not a regular file: a FIFO's open waited for
// a writer for ever, a device was read as if it were data. Every reader
// refuses them at once with a message naming the path it was given.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "tests/support/non_regular_files.h"
#include "tests/support/temp_dir.h"
#include "tests/wavedata/seed_test_support.h"
#include "wavedata/sac_file.h"
#include "wavedata/sac_reader.h"
#include "wavedata/sac_reader_ex.h"
#include "wavedata/sacs_raw.h"
#include "wavedata/seed_reader.h"

namespace {

// 2019-01-01 00:00, Julian date.
constexpr double kStart = 2458484.5;

struct Reader {
    const char* name;
    // Reads `path`: the message of its failure, or "read" when it succeeded.
    std::function<std::string(const std::string& path)> read;
};

template <class Data>
std::string Load(const std::string& path, bool window)
{
    Data data;
    const int loaded = window ? data.LoadTimeWindow(path, 1, kStart, 600.0f) : data.LoadFile(path, 1);
    return loaded > 0 ? "read" : data.LastError();
}

TEST(NonRegularInput, EveryWaveformReaderRefusesFifosAndDevices)
{
    const Reader readers[] = {
        {"SAC file", [](const std::string& p) { std::string e; return Read_Sac(p, &e) ? "read" : e; }},
        {"SAC container", [](const std::string& p) { return Load<ZQ_WaveDataSAC>(p, false); }},
        {"SAC container, time window", [](const std::string& p) { return Load<ZQ_WaveDataSAC>(p, true); }},
        {"SACS container", [](const std::string& p) { return Load<ZQ_WaveDataSAC_Ex>(p, false); }},
        {"SACS container, time window", [](const std::string& p) { return Load<ZQ_WaveDataSAC_Ex>(p, true); }},
        {"SACS records",
         [](const std::string& p) {
             std::vector<SacRecord> records;
             std::string e;
             return ReadSacsRaw(p, &records, &e) > 0 ? "read" : e;
         }},
        {"SEED container", [](const std::string& p) { return Load<ZQ_WaveDataSeed>(p, false); }},
        {"SEED container, time window", [](const std::string& p) { return Load<ZQ_WaveDataSeed>(p, true); }},
    };
    const Temp_Dir dir;
    const Non_Regular_Files files(dir.Path(), "2019010100.XX.ABC.BHZ");
    ASSERT_TRUE(files.made);
    for (const Reader& reader : readers) {
        for (const auto& input : files.inputs) {
            SCOPED_TRACE(std::string(reader.name) + " of " + input.path);
            // Lets a reader that opens the FIFO go on, so that it fails here.
            const Fifo_Writer_Guard writer(files.fifo);
            testing::internal::CaptureStderr();
            const std::string error = reader.read(input.path);
            testing::internal::GetCapturedStderr();
            EXPECT_NE(error.find("cannot open " + input.path + ": " + input.reason), std::string::npos) << error;
        }
    }
}

// The station list read beside a miniSEED file filters its stations: one
// that is a FIFO is passed over as a missing one, not waited on.
TEST(NonRegularInput, MiniSeedBesideAFifoStationListReadsAsWithoutOne)
{
    const Temp_Dir dir;
    std::filesystem::copy(Seed_Data("mseed/two_channels.mseed"), dir.Path() + "two.mseed");
    ZQ_WaveDataSeed alone;
    ASSERT_EQ(alone.LoadFile(dir.Path() + "two.mseed", 1), 1) << alone.LastError();

    const std::string list = dir.Path() + "wilber-stations.txt";
    ASSERT_EQ(::mkfifo(list.c_str(), 0644), 0);
    ZQ_WaveDataSeed data;
    auto load = std::async(std::launch::async, [&] { return data.LoadFile(dir.Path() + "two.mseed", 1); });
    if (load.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
        ADD_FAILURE() << "still waiting on " << list << " after a minute";
        // A writer that comes and goes ends the wait.
        const int fd = ::open(list.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
    }
    EXPECT_EQ(load.get(), 1) << data.LastError();
    EXPECT_EQ(data.GetTraceCount(), alone.GetTraceCount());
}

}  // namespace
