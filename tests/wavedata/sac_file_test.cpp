#include "wavedata/sac_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "signal/date_time.h"
#include "tests/support/fifo_reader.h"
#include "tests/support/full_disk.h"
#include "tests/support/save_policy.h"
#include "tests/wavedata/sac_test_support.h"
#include "wavedata/init_sac_header.h"
#include "wavedata/sac_prepare.h"

namespace {

TEST(SacFile, EveryGoldenFileReadsLikeTheIndependentReader)
{
    for (const char* name : kGoldenSacFiles) {
        std::string error;
        auto record = Read_Sac(Sac_Data(name), &error);
        ASSERT_TRUE(record) << error;
        Expect_Golden_Sac(*record, name, true);

        // The same bytes decoded from memory, and through an open input,
        // keep the header exactly as stored.
        auto bytes = File_Bytes(Sac_Data(name));
        SacRecord decoded;
        ASSERT_TRUE(Decode_Sac(bytes.data(), bytes.size(), name, &decoded, &error)) << error;
        Expect_Golden_Sac(decoded, name, false);

        auto in = platform::Open_Input(Sac_Data(name));
        ASSERT_TRUE(in);
        SacRecord streamed;
        Sac_Byte_Order order;
        ASSERT_TRUE(Read_Sac_Header(*in, &streamed.header, &order, &error)) << error;
        EXPECT_EQ(order, std::string(name).find("BIGENDIAN") == std::string::npos ? Sac_Byte_Order::little
                                                                                 : Sac_Byte_Order::big);
        streamed.samples.resize(static_cast<std::size_t>(streamed.header.npts));
        ASSERT_EQ(Read_Sac_Samples(*in, order, 0, streamed.samples.size(), streamed.samples.data()),
                  streamed.samples.size());
        Expect_Golden_Sac(streamed, name, false);
    }
}

TEST(SacFile, WrittenFilesReadBackAsTheGoldenValues)
{
    Temp_Dir dir;
    for (const char* name : kGoldenSacFiles) {
        auto record = Read_Sac(Sac_Data(name));
        ASSERT_TRUE(record);
        std::string out = dir.Path() + "copy.sac";
        ASSERT_EQ(Write_Sac(out, record->header, record->samples.data(), 1.0f), 0);
        auto again = Read_Sac(out);
        ASSERT_TRUE(again);
        Expect_Golden_Sac(*again, name, true);
    }
}

TEST(SacFile, ReadWriteRoundTripKeepsEveryByte)
{
    Temp_Dir dir;
    std::string out = dir.Path() + "copy.sac";
    for (const char* name : {"test.sac", "seism.sac", "LMOW.BHE.SAC"}) {
        SCOPED_TRACE(name);
        auto bytes = File_Bytes(Sac_Data(name));
        SacRecord record;
        ASSERT_TRUE(Decode_Sac(bytes.data(), bytes.size(), name, &record, nullptr));
        ASSERT_EQ(Write_Sac(out, record.header, record.samples.data(), 1.0f), 0);
        EXPECT_EQ(File_Bytes(out), bytes);
    }

    // The big-endian twin comes out as the little-endian file, but for the
    // one word (depmen, float word 56) in which the two differ.
    auto big = File_Bytes(Sac_Data("test_BIGENDIAN.sac"));
    SacRecord record;
    ASSERT_TRUE(Decode_Sac(big.data(), big.size(), "test_BIGENDIAN.sac", &record, nullptr));
    ASSERT_EQ(Write_Sac(out, record.header, record.samples.data(), 1.0f), 0);
    auto written = File_Bytes(out), little = File_Bytes(Sac_Data("test.sac"));
    ASSERT_EQ(written.size(), little.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (i / 4 != 56) {
            ASSERT_EQ(written[i], little[i]) << "byte " << i;
        }
    }
}

TEST(SacFile, WriteScalesSamplesAndFillsTheXHalfOfUnevenFiles)
{
    Temp_Dir dir;
    std::vector<float> samples = {1.5f, -2.0f, 0.25f};
    SacHeader header;
    Init_SacHeader(&header, 0.01f, 3, 0.0f);
    ASSERT_EQ(Write_Sac(dir.Path() + "even.sac", header, samples.data(), 1e6f), 0);
    auto record = Read_Sac(dir.Path() + "even.sac");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->samples, (std::vector<float>{1.5e6f, -2.0e6f, 0.25e6f}));

    header.iftype = 4;
    ASSERT_EQ(Write_Sac(dir.Path() + "uneven.sac", header, samples.data(), 1.0f), 0);
    auto bytes = File_Bytes(dir.Path() + "uneven.sac");
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(SAC_HEADER_BYTES + 4 * 6));
    for (std::size_t i = SAC_HEADER_BYTES + 12; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 0) << i;
}

TEST(SacFile, WriteFailuresPrintTheirMessageAndReturnMinusOne)
{
    Temp_Dir dir;
    SacHeader header;
    Init_SacHeader(&header, 1.0f, 2, 0.0f);
    float samples[2] = {1, 2};

    std::string missing = dir.Path() + "no/such/folder/x.sac";
    testing::internal::CaptureStderr();
    EXPECT_EQ(Write_Sac(missing, header, samples, 1.0f), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error in opening file for writing " + missing + "\n");

    header.npts = -3;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Write_Sac(dir.Path() + "bad.sac", header, samples, 1.0f), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error in allocating memory for writing " + dir.Path() + "bad.sac\n");

    // A device that takes no data: the header cannot be written.
    if (std::FILE* full = std::fopen("/dev/full", "wb")) {
        std::fclose(full);
        header.npts = 2;
        testing::internal::CaptureStderr();
        EXPECT_EQ(Write_Sac("/dev/full", header, samples, 1.0f), -1);
        std::string message = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(message == "Error in writing SAC header for writing /dev/full\n" ||
                    message == "Error in writing SAC data for writing /dev/full\n")
            << message;
    }
}

TEST(SacFile, PreparedGoldenFilesStartWhereTheIndependentReaderSays)
{
    struct Case {
        const char* file;
        const char* unit;
        int idep;
    };
    for (Case c : {Case{"test.sac", "?", -12345}, Case{"test_BIGENDIAN.sac", "?", -12345},
                   Case{"seism.sac", "V", 50}, Case{"LMOW.BHE.SAC", "mm/s", 7}}) {
        SCOPED_TRACE(c.file);
        auto record = Read_Sac(Sac_Data(c.file));
        ASSERT_TRUE(record);
        SacPrepared p = Prepare_Sac_Header(&record->header);
        EXPECT_EQ(p.unit, c.unit);
        EXPECT_EQ(record->header.idep, c.idep);

        Flat_Json json(Sac_Data(c.file) + ".json");
        int year, month, day, hour, minute;
        double second;
        ASSERT_EQ(std::sscanf(json.At("traces[0].starttime").c_str(), "%d-%d-%dT%d:%d:%lfZ", &year, &month,
                              &day, &hour, &minute, &second),
                  6);
        EXPECT_EQ(p.year, year);
        double start = Julian_Day(year, month, day, hour, minute, 0.0f, 0.0f) + second / 86400.0;
        EXPECT_NEAR((p.reference_jd + record->header.b / 86400.0 - start) * 86400.0, 0.0, 1e-3);
    }
}

}  // namespace

namespace {

TEST(SacFile, FailedWriteLeavesTheOldFileOrNoFile)
{
    Temp_Dir dir;
    std::vector<float> big(4096, 1.0f), small = {7.0f, 8.0f};
    SacHeader header;
    Init_SacHeader(&header, 0.01f, static_cast<int>(small.size()), 0.0f);
    const std::string old_path = dir.Path() + "old.sac";
    ASSERT_EQ(Write_Sac(old_path, header, small.data(), 1.0f), 0);
    const auto old_bytes = File_Bytes(old_path);

    // A disk that takes 1000 bytes of a file: the header fits, the samples
    // do not.
    Init_SacHeader(&header, 0.01f, static_cast<int>(big.size()), 0.0f);
    const std::string new_path = dir.Path() + "new.sac";
    EXPECT_EQ(Run_On_Full_Disk(1000, [&] {
                  const int a = Write_Sac(old_path, header, big.data(), 1.0f);
                  const int b = Write_Sac(new_path, header, big.data(), 1.0f);
                  return a == -1 && b == -1 ? 0 : 1;
              }),
              0);
    EXPECT_EQ(File_Bytes(old_path), old_bytes);
    EXPECT_FALSE(std::ifstream(new_path).good());
}

// A write through a link to a file that does not exist yet makes that file;
// when it fails, it removes what it made and leaves the link as it was.
TEST(SacFile, FailedWriteThroughADanglingLinkKeepsTheLinkAndLeavesNoFile)
{
    Temp_Dir dir;
    ASSERT_EQ(mkdir((dir.Path() + "real").c_str(), 0755), 0);
    const std::string link = dir.Path() + "link.sac", target = dir.Path() + "real/new.sac";
    ASSERT_EQ(symlink("real/new.sac", link.c_str()), 0);
    std::vector<float> big(4096, 1.0f);
    SacHeader header;
    Init_SacHeader(&header, 0.01f, static_cast<int>(big.size()), 0.0f);
    EXPECT_EQ(Run_On_Full_Disk(1000, [&] { return Write_Sac(link, header, big.data(), 1.0f) == -1 ? 0 : 1; }), 0);
    std::error_code ec;
    EXPECT_EQ(std::filesystem::read_symlink(link, ec).string(), "real/new.sac");
    EXPECT_FALSE(std::filesystem::exists(target, ec));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path() + "real", ec));

    ASSERT_EQ(Write_Sac(link, header, big.data(), 1.0f), 0);
    EXPECT_EQ(std::filesystem::read_symlink(link, ec).string(), "real/new.sac");
    auto record = Read_Sac(target);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->samples, big);
}

// A name that another program turns, again and again, between a link to a
// FIFO and a link to a file while SAC files are written to it. Each write
// goes wholly to what the name led to when the write opened it: the FIFO, or
// the file, replaced as a whole; never a FIFO's write into the file's old
// bytes.
TEST(SacFile, NameSwappedBetweenFifoAndFileIsWrittenWhereItWasOpened)
{
    Temp_Dir dir;
    const std::string fifo = dir.Path() + "fifo", file = dir.Path() + "file.sac", name = dir.Path() + "out.sac";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::vector<float> samples(64, 2.5f);
    SacHeader header;
    Init_SacHeader(&header, 0.01f, static_cast<int>(samples.size()), 0.0f);
    ASSERT_EQ(Write_Sac(dir.Path() + "expected.sac", header, samples.data(), 1.0f), 0);
    const auto expected = File_Bytes(dir.Path() + "expected.sac");
    const std::vector<unsigned char> old(8 * expected.size(), 'v');
    Write_Bytes(file, old);
    ASSERT_EQ(symlink("fifo", name.c_str()), 0);
    Fifo_Reader reader(fifo);
    ASSERT_TRUE(reader.Ok());
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        const std::string step = dir.Path() + "step";
        for (bool to_file = true; !stop; to_file = !to_file) {
            unlink(step.c_str());
            if (symlink(to_file ? "file.sac" : "fifo", step.c_str()) != 0 || rename(step.c_str(), name.c_str()) != 0)
                break;
        }
    });
    int mixed = 0, failed = 0;
    for (int i = 0; i < 4000; ++i) {
        if (Write_Sac(name, header, samples.data(), 1.0f) != 0) ++failed;
        const auto now = File_Bytes(file);
        if (now != old) {
            if (now != expected) ++mixed;
            Write_Bytes(file, old);
        }
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(mixed, 0) << "writes meant for the FIFO went into the file's old bytes";
    EXPECT_EQ(failed, 0);
    EXPECT_GT(reader.Bytes(), 0u);
}

// A FIFO planted in a shared sticky folder is refused with the message that
// names it.
TEST(SacFile, FifoPlantedInASharedStickyFolderIsRefused)
{
    std::vector<float> samples(16, 1.0f);
    SacHeader header;
    Init_SacHeader(&header, 0.01f, static_cast<int>(samples.size()), 0.0f);
    std::string path, message;
    save_policy::Check_Planted_Fifo(
        [&](const std::string& fifo) {
            path = fifo;
            testing::internal::CaptureStderr();
            const int result = Write_Sac(fifo, header, samples.data(), 1.0f);
            message = testing::internal::GetCapturedStderr();
            return result == 0 ? 0 : 1;
        },
        1);
    if (!path.empty()) {
        EXPECT_EQ(message, "Error in opening file for writing " + path + "\n");
    }
}

// The names of the process's descriptors (/dev/stdout is /dev/fd/1): a
// pipe takes the file as a stream, a file whose name is gone is written in
// place.
TEST(SacFile, DescriptorNamesTakeThePipeOrFileTheyHold)
{
    Temp_Dir dir;
    std::vector<float> samples(16, 1.5f);
    SacHeader header;
    Init_SacHeader(&header, 0.01f, static_cast<int>(samples.size()), 0.0f);
    ASSERT_EQ(Write_Sac(dir.Path() + "expected.sac", header, samples.data(), 1.0f), 0);
    const auto expected = File_Bytes(dir.Path() + "expected.sac");
    save_policy::Check_Descriptor_Names(
        [&](const std::string& path) { return Write_Sac(path, header, samples.data(), 1.0f) == 0 ? 0 : 1; },
        std::string(expected.begin(), expected.end()), true);
}

void Count_Signal(int) {}

// A signal whose handler does not ask for calls to be restarted (no
// SA_RESTART) interrupts the writes to a FIFO that its reader empties slowly,
// again and again: each write goes on where it stopped, and the reader gets
// the whole file.
TEST(SacFile, FifoWriteGoesOnThroughInterruptingSignals)
{
    Temp_Dir dir;
    const std::string fifo = dir.Path() + "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    constexpr int kSamples = 1 << 21;
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        struct sigaction action {};
        action.sa_handler = Count_Signal;  // flags 0: interrupted calls fail with EINTR
        const itimerval often{{0, 50}, {0, 50}};
        if (sigaction(SIGALRM, &action, nullptr) != 0 || setitimer(ITIMER_REAL, &often, nullptr) != 0) _exit(77);
        std::vector<float> samples(kSamples, 1.5f);
        SacHeader header;
        Init_SacHeader(&header, 0.01f, kSamples, 0.0f);
        _exit(Write_Sac(fifo, header, samples.data(), 1.0f) == 0 ? 0 : 1);
    }
    std::size_t got = 0;
    std::vector<char> buffer(65536);
    int status = -1;
    // Until the writer has ended and the FIFO is empty; a minute at the most.
    for (int idle = 0; idle < 600000;) {
        const ssize_t n = read(reader, buffer.data(), buffer.size());
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            usleep(100);
            continue;
        }
        if (status >= 0) break;
        if (waitpid(writer, &status, WNOHANG) != writer) status = -1;
        ++idle;
        usleep(100);
    }
    close(reader);
    if (status < 0) {
        kill(writer, SIGKILL);
        waitpid(writer, &status, 0);
        FAIL() << "the writer did not end";
    }
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot set a timer here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(got, SAC_HEADER_BYTES + 4u * kSamples);
}

}  // namespace
