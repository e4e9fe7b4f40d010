// Replacing a file through a temporary: links are followed, and what is not a
// plain writable file is refused without being touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"
#include "tests/support/text_file.h"
#include "wavedata/replacing_file.h"

namespace {

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool Replace(const std::string& path, const std::string& text)
{
    Replacing_File file(path);
    std::FILE* f = file.Open();
    if (!f) return false;
    std::fputs(text.c_str(), f);
    return file.Commit();
}

std::string Link_Text(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::read_symlink(path, ec).string();
}

TEST(ReplacingFile, SaveThroughALinkWritesTheFileItLeadsTo)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link, what it holds
        const char* saved_through;
    };
    const Case cases[] = {
        {"relative link into another folder", {{"link.txt", "real/data.txt"}}, "link.txt"},
        {"absolute link", {{"link.txt", "@real/data.txt"}}, "link.txt"},
        {"chain of links", {{"first.txt", "second.txt"}, {"second.txt", "real/data.txt"}}, "first.txt"},
        {"link to the folder", {{"alias", "real"}}, "alias/data.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Temp_Dir dir;
        ASSERT_EQ(mkdir((dir.Path() + "real").c_str(), 0755), 0);
        const std::string data = dir.Path() + "real/data.txt";
        Write(data, "old bytes");
        for (const auto& [link, to] : c.links) {
            const std::string held = to[0] == '@' ? dir.Path() + to.substr(1) : to;
            ASSERT_EQ(symlink(held.c_str(), (dir.Path() + link).c_str()), 0);
        }
        ASSERT_TRUE(Replace(dir.Path() + c.saved_through, "new"));
        EXPECT_EQ(Read_All(data), "new");
        for (const auto& [link, to] : c.links) {
            const std::string held = to[0] == '@' ? dir.Path() + to.substr(1) : to;
            EXPECT_EQ(Link_Text(dir.Path() + link), held) << link;
        }
        EXPECT_EQ(Names(dir.Path() + "real"), std::vector<std::string>{"data.txt"});
    }
}

TEST(ReplacingFile, WhatIsNoPlainFileIsRefusedAndLeftAlone)
{
    Temp_Dir dir;
    const std::string folder = dir.Path() + "folder";
    const std::string fifo = dir.Path() + "fifo";
    const std::string dangling = dir.Path() + "dangling";
    const std::string loop = dir.Path() + "loop";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(symlink("nowhere/file.txt", dangling.c_str()), 0);
    ASSERT_EQ(symlink("loop", loop.c_str()), 0);
    const auto before = Names(dir.Path());
    for (const std::string& path : {folder, fifo, dangling, loop}) {
        SCOPED_TRACE(path);
        Replacing_File file(path);
        EXPECT_EQ(file.Open(), nullptr);
        EXPECT_FALSE(file.Commit());
    }
    EXPECT_EQ(Names(dir.Path()), before);
    struct stat st {};
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(Link_Text(dangling), "nowhere/file.txt");
    EXPECT_EQ(Link_Text(loop), "loop");
}

// A read-only file in a folder its user may write: the rename would succeed,
// but the file is not the caller's to change. Root may write anything, so the
// save runs in a child process as another user.
TEST(ReplacingFile, ReadOnlyFileIsRefused)
{
    Temp_Dir dir;
    const uid_t nobody = 65534;
    const std::string folder = dir.Path() + "open/";
    const std::string path = folder + "kept.txt";
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    Write(path, "old bytes");
    ASSERT_EQ(chown(path.c_str(), nobody, nobody), 0);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(77);
        // Only a user who cannot write the file shows the refusal.
        if (access(path.c_str(), W_OK) == 0 || access(folder.c_str(), W_OK) != 0) _exit(77);
        _exit(Replace(path, "new") ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot run as another user here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the read-only file was replaced";
    EXPECT_EQ(Read_All(path), "old bytes");
    EXPECT_EQ(Names(folder), std::vector<std::string>{"kept.txt"});
}

}  // namespace
