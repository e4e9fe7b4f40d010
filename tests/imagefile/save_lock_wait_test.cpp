// Saves and another program's lock of the file: a save that must wait for
// it (an append, a file written in place) holds no lock of the library
// meanwhile, so other threads read other files of the format at once; a
// save that gives up waiting is -10 and leaves the file as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "imagefile/imagefile.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Read_File(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Another process holding a write lock (fcntl, as any program may take it)
// on all of a file until let go.
class Other_Program_Lock {
public:
    explicit Other_Program_Lock(const std::string& path)
    {
        int ready[2], release[2];
        if (pipe(ready) != 0) return;
        if (pipe(release) != 0) {
            close(ready[0]);
            close(ready[1]);
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            alarm(60);
            const int fd = open(path.c_str(), O_RDWR);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            const char held = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0;
            (void)!write(ready[1], &held, 1);
            char byte;
            (void)!read(release[0], &byte, 1);
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        release_ = release[1];
        char held = 0;
        held_ = pid_ > 0 && read(ready[0], &held, 1) == 1 && held;
        close(ready[0]);
    }
    ~Other_Program_Lock() { Release(); }
    Other_Program_Lock(const Other_Program_Lock&) = delete;
    Other_Program_Lock& operator=(const Other_Program_Lock&) = delete;

    bool Held() const { return held_; }
    void Release()
    {
        if (release_ >= 0) {
            const char byte = 0;
            (void)!write(release_, &byte, 1);
            close(release_);
            release_ = -1;
        }
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

struct Image {
    ImageDescriptor d{};
    Image(int bits, unsigned seed)
    {
        EXPECT_EQ(AllocateImage(&d, 40, 30, bits), 0);
        uint32_t state = seed;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < d.rowBytes; ++x) {
                state = state * 1103515245u + 12345u;
                d.pixels[y * d.rowBytes + x] = static_cast<uint8_t>(state >> 24);
            }
    }
    ~Image() { FreeImage(&d); }
};

struct Format {
    const char* name;
    const char* extension;
    ImageSaveFunction save;
    int bits;
    bool append;  // TIFF: the new image is appended as a second page
    // A read of another file of the format, under the format's lock: 0.
    int (*read)(const char* path);
};

int Save_Or_Append(const Format& f, const std::string& path, ImageDescriptor* image)
{
    return f.append ? TiffSavePage(TIFF_SAVE_NONE, image, path.c_str(), 1, nullptr, nullptr)
                    : f.save(path.c_str(), image, 0);
}

const Format kFormats[] = {
    {"TIFF page appended", ".tif", Image_Save_Tiff, 8, true,
     [](const char* p) {
         int pages = 0;
         return TiffPageCount(p, &pages, nullptr, 0);
     }},
    {"TIFF", ".tif", Image_Save_Tiff, 8, false,
     [](const char* p) {
         int pages = 0;
         return TiffPageCount(p, &pages, nullptr, 0);
     }},
    {"BMP", ".bmp", Image_Save_Bmp, 8, false,
     [](const char* p) {
         BITMAPINFOHEADER info{};
         return BmpReadInfo(p, &info);
     }},
    {"GIF", ".gif", Image_Save_Gif, 8, false,
     [](const char* p) {
         GifInfo info{};
         return GifReadInfo(p, &info);
     }},
    {"PNG", ".png", Image_Save_Png, 8, false,
     [](const char* p) {
         PngInfo info{};
         return PngReadInfo(p, &info);
     }},
    {"TGA", ".tga", Image_Save_Tga, 24, false,
     [](const char* p) {
         TgaInfo info{};
         return TgaReadInfo(p, &info);
     }},
    {"JPEG", ".jpg", Image_Save_Jpeg, 8, false,
     [](const char* p) {
         JpegInfo info{};
         return JpegReadInfo(p, &info);
     }},
};

// The files of one format's case: the destination (an old image; with a
// second name unless a page is appended, so that the save is written in
// place and waits for the lock) and an unrelated file to read meanwhile.
struct Files {
    std::string path, other;
    Bytes old;
};

Files Make_Files(const Format& f, const std::string& folder)
{
    Files files{folder + "saved" + f.extension, folder + "other" + f.extension, {}};
    Image old(f.bits, 1), other(f.bits, 2);
    EXPECT_EQ(f.save(files.path.c_str(), &old.d, 0), 0);
    EXPECT_EQ(f.save(files.other.c_str(), &other.d, 0), 0);
    if (!f.append) {
        EXPECT_EQ(link(files.path.c_str(), (files.path + ".alias").c_str()), 0);
    }
    files.old = Read_File(files.path);
    return files;
}

// Whether the thread `tid` of this process pauses (sleeps), as a save does
// only between tries of a lock.
bool Pausing(pid_t tid)
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long call = -1;
    in >> call;
    return call == SYS_clock_nanosleep || call == SYS_nanosleep;
}

// While a save waits for another program's lock of its file, a read of
// another file of the format in another thread completes: the lock is let
// go only after that read, and the save then ends well. A save that held
// the format's lock while it waited would keep the read waiting until it
// gave up.
TEST(SaveLockWait, OtherFilesAreReadWhileASaveWaitsForAnotherProgramsLock)
{
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        Temp_Dir dir;
        const Files files = Make_Files(f, dir.Path());
        Image image(f.bits, 3);
        const std::string expected = dir.Path() + "expected" + f.extension;
        ASSERT_EQ(f.save(expected.c_str(), &image.d, 0), 0);

        Other_Program_Lock lock(files.path);
        ASSERT_TRUE(lock.Held());
        std::atomic<pid_t> tid{0};
        std::atomic<bool> done{false};
        int saved = 1;
        std::thread saver([&] {
            tid = static_cast<pid_t>(syscall(SYS_gettid));
            saved = Save_Or_Append(f, files.path, &image.d);
            done = true;
        });
        // The save waits for the lock before the read starts.
        while (!done && !(tid != 0 && Pausing(tid))) std::this_thread::yield();
        EXPECT_FALSE(done) << "the save did not wait for the lock";
        const int read = f.read(files.other.c_str());
        lock.Release();
        saver.join();
        EXPECT_EQ(read, 0);
        EXPECT_EQ(saved, 0);
        if (f.append) {
            int pages = 0;
            EXPECT_EQ(TiffPageCount(files.path.c_str(), &pages, nullptr, 0), 0);
            EXPECT_EQ(pages, 2);
        } else {
            EXPECT_TRUE(Read_File(files.path) == Read_File(expected)) << "not the image saved";
        }
    }
}

// A save that gives up waiting (about ten seconds) for another program's
// lock of the file says the destination cannot be written now (-10), and
// the file stays as it was. The saves wait side by side.
TEST(SaveLockWait, SaveGivingUpOnAnotherProgramsLockIsCannotCreate)
{
    Temp_Dir dir;
    std::vector<Files> files;
    std::vector<std::unique_ptr<Other_Program_Lock>> locks;
    for (const Format& f : kFormats) {
        const std::string folder = dir.Path() + std::to_string(files.size()) + "/";
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        files.push_back(Make_Files(f, folder));
        locks.push_back(std::make_unique<Other_Program_Lock>(files.back().path));
        ASSERT_TRUE(locks.back()->Held());
    }
    std::vector<int> results(files.size(), 1);
    std::vector<std::thread> savers;
    for (size_t i = 0; i < files.size(); ++i)
        savers.emplace_back([&, i] {
            Image image(kFormats[i].bits, 3);
            results[i] = Save_Or_Append(kFormats[i], files[i].path, &image.d);
        });
    for (std::thread& saver : savers) saver.join();
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(kFormats[i].name);
        EXPECT_EQ(results[i], IMG_CANNOT_CREATE);
        EXPECT_TRUE(Read_File(files[i].path) == files[i].old) << "the file changed";
    }
    locks.clear();
}

}  // namespace
