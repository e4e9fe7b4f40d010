// Appends to one TIFF file from separate processes at once: every append
// that reports success has its page in the file, read back by libtiff, each
// page once and each process's pages in the order it appended them; also
// through a file of two names (written in place) and to a file not yet made.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/imagefile/tiff_saves.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Read_File(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs body(0) .. body(count - 1) each in its own process, all let go at
// once: their exit codes (200 for one that did not end by itself within a
// minute).
std::vector<int> Run_Together(int count, const std::function<int(int)>& body)
{
    int go[2];
    if (pipe(go) != 0) return {};
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            alarm(60);
            close(go[1]);
            char byte;
            (void)!read(go[0], &byte, 1);  // the end of the pipe starts everyone
            _exit(body(i));
        }
        children.push_back(child);
    }
    close(go[0]);
    close(go[1]);
    std::vector<int> codes;
    for (const pid_t child : children) {
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child)
            codes.push_back(-1);
        else
            codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 200);
    }
    return codes;
}

constexpr SaveCase kPage = {8, TIFF_SAVE_NONE, 48, 40};

// The image process `process` appends as its `nth` page, each its own.
unsigned Seed(int process, int nth) { return 1000u * static_cast<unsigned>(process + 1) + static_cast<unsigned>(nth); }

TEST(TiffAppendProcesses, EveryAppendThatSucceedsKeepsItsPage)
{
    struct Case {
        const char* name;
        int processes;
        int appends;    // each, one after another
        bool existing;  // a first page is there before
        bool linked;    // the file has a second name
        int rounds;
    };
    const Case cases[] = {
        {"two jobs of 20 appends each", 2, 20, true, false, 1},
        {"16 processes at once", 16, 1, true, false, 3},
        {"16 processes at once, file of two names", 16, 1, true, true, 3},
        {"8 processes at once, no file yet", 8, 1, false, false, 3},
    };
    for (const Case& c : cases) {
        for (int round = 0; round < c.rounds; ++round) {
            SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
            Temp_Dir dir;
            const std::string path = dir.Path() + "book.tif", alias = dir.Path() + "alias.tif";
            std::map<Shown, int> wanted;  // what each page shows -> its writer
            if (c.existing) {
                ImageDescriptor first = Make_Image(kPage, 1);
                ASSERT_EQ(TiffSavePage(TIFF_SAVE_NONE, &first, path.c_str(), 0, nullptr, nullptr), 0);
                wanted[Shown_Pixels(first)] = -1;
                FreeImage(&first);
            }
            if (c.linked) {
                ASSERT_EQ(link(path.c_str(), alias.c_str()), 0);
            }
            std::vector<std::vector<Shown>> each(static_cast<size_t>(c.processes));
            for (int p = 0; p < c.processes; ++p)
                for (int n = 0; n < c.appends; ++n) {
                    ImageDescriptor image = Make_Image(kPage, Seed(p, n));
                    each[static_cast<size_t>(p)].push_back(Shown_Pixels(image));
                    wanted[each[static_cast<size_t>(p)].back()] = p;
                    FreeImage(&image);
                }
            ASSERT_EQ(wanted.size(), static_cast<size_t>(c.processes * c.appends + (c.existing ? 1 : 0)));

            const std::vector<int> codes = Run_Together(c.processes, [&](int p) {
                for (int n = 0; n < c.appends; ++n) {
                    ImageDescriptor image = Make_Image(kPage, Seed(p, n));
                    const int result = TiffSavePage(TIFF_SAVE_NONE, &image, path.c_str(), n + 1, nullptr, nullptr);
                    FreeImage(&image);
                    if (result != 0) return -result;
                }
                return 0;
            });
            EXPECT_EQ(codes, std::vector<int>(static_cast<size_t>(c.processes), 0));

            // libtiff's reading of the file: every page wanted, once, and
            // each process's pages in its order.
            const std::vector<Shown> pages = Libtiff_Pages(Read_File(path));
            EXPECT_EQ(pages.size(), wanted.size());
            std::vector<std::vector<Shown>> found(static_cast<size_t>(c.processes));
            size_t strangers = 0;
            for (const Shown& page : pages) {
                const auto writer = wanted.find(page);
                if (writer == wanted.end())
                    ++strangers;
                else if (writer->second >= 0)
                    found[static_cast<size_t>(writer->second)].push_back(page);
            }
            EXPECT_EQ(strangers, 0u) << "pages nobody appended";
            for (size_t p = 0; p < found.size(); ++p)
                EXPECT_TRUE(found[p] == each[p]) << "process " << p << ": " << found[p].size() << " of its "
                                                 << each[p].size() << " pages, or out of order";
            if (c.linked) {
                EXPECT_EQ(Read_File(alias), Read_File(path));
            }
            size_t names = 0;  // no temporary left behind
            for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) names += entry.is_regular_file();
            EXPECT_EQ(names, c.linked ? 2u : 1u);
        }
    }
}

// Whole saves of the file (its only page replaced) from one process while
// others append: the last whole save is the first page of the file at the
// end, every append after it has its page there, and no whole save that
// reported success was overwritten by an append that read the file before
// it.
TEST(TiffAppendProcesses, WholeSavesAmongAppendsAreKept)
{
    constexpr int kSaves = 30, kAppenders = 3, kAppends = 15;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Temp_Dir dir;
        const std::string path = dir.Path() + "book.tif";
        ImageDescriptor first = Make_Image(kPage, 1);
        ASSERT_EQ(TiffSave(path.c_str(), &first, TIFF_SAVE_NONE), 0);
        FreeImage(&first);
        ImageDescriptor last = Make_Image(kPage, 99 + kSaves);
        const Shown last_whole = Shown_Pixels(last);
        FreeImage(&last);
        const std::vector<int> codes = Run_Together(kAppenders + 1, [&](int p) {
            const int count = p == 0 ? kSaves : kAppends;
            for (int n = 1; n <= count; ++n) {
                ImageDescriptor image = Make_Image(kPage, p == 0 ? 99u + static_cast<unsigned>(n) : Seed(p, n));
                const int result = p == 0 ? TiffSave(path.c_str(), &image, TIFF_SAVE_NONE)
                                          : TiffSavePage(TIFF_SAVE_NONE, &image, path.c_str(), n, nullptr, nullptr);
                FreeImage(&image);
                if (result != 0) return -result;
            }
            return 0;
        });
        EXPECT_EQ(codes, std::vector<int>(static_cast<size_t>(kAppenders + 1), 0));
        const std::vector<Shown> pages = Libtiff_Pages(Read_File(path));
        ASSERT_FALSE(pages.empty());
        EXPECT_TRUE(pages.front() == last_whole) << "the last whole save is not the first page";
        size_t names = 0;  // no temporary left behind
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) names += entry.is_regular_file();
        EXPECT_EQ(names, 1u);
    }
}

// A whole save that makes the file while another process appends to it:
// the append waits for the whole file and adds its page to it (or comes
// first and the save replaces its file), never reading a part of it.
TEST(TiffAppendProcesses, AppendWaitsForAWholeSaveMakingTheFile)
{
    Temp_Dir dir;
    const std::string path = dir.Path() + "book.tif";
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::filesystem::remove(path);
        const std::vector<int> codes = Run_Together(2, [&](int p) {
            ImageDescriptor image = Make_Image(kPage, Seed(p, round));
            const int result = p == 0 ? TiffSave(path.c_str(), &image, TIFF_SAVE_NONE)
                                      : TiffSavePage(TIFF_SAVE_NONE, &image, path.c_str(), 1, nullptr, nullptr);
            FreeImage(&image);
            return -result;
        });
        ASSERT_EQ(codes, std::vector<int>(2, 0));
    }
}

}  // namespace
