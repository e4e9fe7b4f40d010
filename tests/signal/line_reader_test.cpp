#include "signal/line_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/non_regular_files.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Write(const Temp_Dir& dir, const std::string& name, const std::string& text)
{
    std::string path = dir.Path() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(ReadDataLine, SkipsCommentsAndStopsAtEndMarker)
{
    Temp_Dir dir;
    for (const char* eol : {"\n", "\r\n"}) {
        std::string e = eol;
        std::string path = Write(dir, "a.txt",
                                 e + "  " + e + "  # note" + e + "! x" + e + "   *x" + e + "a= 5" + e +
                                     "[END]" + e + "x" + e + "/c" + e);
        ZQ_LineReader reader;
        Text_File* f = reader.Open(path);
        ASSERT_NE(f, nullptr) << reader.Error();
        std::string line;
        EXPECT_EQ(Read_Data_Line(line, f), 1);
        EXPECT_EQ(line, "a= 5");
        EXPECT_EQ(Read_Data_Line(line, f), 0);
        EXPECT_EQ(line, "[END]");
        // The marker only ends one call: reading on gives the lines after it.
        EXPECT_EQ(Read_Data_Line(line, f), 1);
        EXPECT_EQ(line, "x");
        EXPECT_EQ(Read_Data_Line(line, f), 0);
        EXPECT_EQ(line, "x");  // end of input leaves the last line
        EXPECT_EQ(f->Line_Number(), 9);
    }
}

TEST(ReadDataLine, KeepsLongLinesWholeAndLeadingBlanks)
{
    Temp_Dir dir;
    std::string longline = "  v=" + std::string(5000, 'z');
    std::string path = Write(dir, "b.txt", longline + "\nlast");  // no final line end
    ZQ_LineReader reader;
    Text_File* f = reader.Open(path);
    ASSERT_NE(f, nullptr);
    std::string line;
    ASSERT_EQ(Read_Data_Line(line, f), 1);
    EXPECT_EQ(line, longline);
    ASSERT_EQ(Read_Data_Line(line, f), 1);
    EXPECT_EQ(line, "last");
}

TEST(ReadDataLine, ByteOrderMarkBeforeTheFirstLineIsNoText)
{
    Temp_Dir dir;
    const struct {
        std::string text;
        const char* first;  // first data line
    } cases[] = {
        {"\xEF\xBB\xBF# note\na= 1\n", "a= 1"},
        {"\xEF\xBB\xBF\r\na= 1\n", "a= 1"},
        {"\xEF\xBB\xBF[END]\na= 1\n", "a= 1"},  // the marker ends the first call
        {"\xEF\xBB\xBF  a= 1\n", "  a= 1"},
        // Only before the first line: later it is part of the line.
        {"# note\n\xEF\xBB\xBF# x\n", "\xEF\xBB\xBF# x"},
    };
    for (const auto& c : cases) {
        ZQ_LineReader reader;
        Text_File* f = reader.Open(Write(dir, "bom.txt", c.text));
        ASSERT_NE(f, nullptr);
        std::string line;
        if (Read_Data_Line(line, f) == 0) Read_Data_Line(line, f);
        EXPECT_EQ(line, c.first) << c.text;
    }
}

TEST(LineReader, OpenFailuresNameThePath)
{
    Temp_Dir dir;
    ZQ_LineReader reader;
    EXPECT_EQ(reader.Open(dir.Path() + "missing.inp"), nullptr);
    EXPECT_NE(reader.Error().find("missing.inp"), std::string::npos);
    EXPECT_EQ(reader.Open(dir.Path()), nullptr);  // a folder is not a text file
    // A local path that merely holds "http" is still a local file.
    std::filesystem::create_directories(dir.Path() + "http_archive");
    std::string path = Write(dir, "http_archive/x.inp", "k=1\n");
    ASSERT_NE(reader.Open(path), nullptr) << reader.Error();
}

// A text input that is a FIFO waited for a writer for ever, one on a device
// was read as if it were text: by default only regular files are opened.
TEST(LineReader, RefusesWhatIsNoRegularFile)
{
    Temp_Dir dir;
    const Non_Regular_Files files(dir.Path());
    ASSERT_TRUE(files.made);
    ZQ_LineReader reader;
    for (const auto& input : files.inputs) {
        const Fifo_Writer_Guard writer(files.fifo);  // a regression fails here, not hangs
        EXPECT_EQ(reader.Open(input.path), nullptr) << input.path;
        EXPECT_EQ(reader.Error(), "cannot open " + input.path + ": " + input.reason);
    }
}

// A parameter file may come through a FIFO: asked for, it is read as its
// writer writes it.
TEST(LineReader, ReadsAFifoWhenAnyFileIsAsked)
{
    Temp_Dir dir;
    const std::string fifo = dir.Path() + "fifo.txt", link = dir.Path() + "link.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::filesystem::create_symlink(fifo, link);
    ZQ_LineReader reader;
    std::thread writer([&] {
        // Until the reader has it open; a minute at the most.
        for (int i = 0; i < 30000; ++i) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            EXPECT_EQ(::write(fd, "k=1\n", 4), 4);
            ::close(fd);
            return;
        }
    });
    Text_File* file = reader.Open(link, platform::Local_Input::any_file);
    std::string line;
    const int read = Read_Data_Line(line, file);
    writer.join();
    EXPECT_NE(file, nullptr) << reader.Error();
    EXPECT_EQ(read, 1);
    EXPECT_EQ(line, "k=1");
}

TEST(KeyParsers, ValuesAfterKeywords)
{
    EXPECT_EQ(Key_Int("num_templ= 12", "=", 3), 12);
    EXPECT_EQ(Key_Int("abc", "=", 3), 3);
    EXPECT_EQ(Key_Int("", "=", 3), 3);
    EXPECT_EQ(Key_Int("Search R_V= 1.5", "=", 3), 1);
    EXPECT_FLOAT_EQ(Key_Float("out_flat= 4, sac_b=5, sac_len=60", "sac_len=", 0), 60.0f);
    EXPECT_FLOAT_EQ(Key_Float("x= abc", "=", 2.5f), 2.5f);

    int v = 7;
    EXPECT_EQ(Key_Find_Int("n= abc", "=", &v), Key_Status::unreadable);
    EXPECT_EQ(Key_Find_Int("n 5", "=", &v), Key_Status::absent);
    EXPECT_EQ(Key_Find_Int("n= 99999999999", "=", &v), Key_Status::unreadable);
    EXPECT_EQ(v, 7);
    float f = 0;
    EXPECT_EQ(Key_Find_Float("f= 1e99", "=", &f), Key_Status::unreadable);
    EXPECT_EQ(Key_Find_Float("f= -2.5e-1,", "=", &f), Key_Status::ok);
    EXPECT_FLOAT_EQ(f, -0.25f);
}

TEST(KeyParsers, StringValues)
{
    struct Case {
        const char* line;
        const char* expected;
    } cases[] = {
        {"path_out= \"D:\\my out\\\" rest", "D:\\my out\\"},
        {"path_out= D:\\out\\ rest", "D:\\out\\"},
        {"path_out= /data/out/\r", "/data/out/"},
        {"path_out=", ""},
        {"name= a,b", "a"},
        {"name= <x>", ""},
        {"name= ab<x>", "ab"},
    };
    for (const Case& c : cases) EXPECT_EQ(Key_String(c.line, "=", "dflt"), c.expected) << c.line;
    EXPECT_EQ(Key_String("no keyword", "=", "dflt"), "dflt");
}

}  // namespace
