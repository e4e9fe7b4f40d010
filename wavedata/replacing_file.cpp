#include "wavedata/replacing_file.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<unsigned> temp_counter{0};

}  // namespace

std::FILE* Replacing_File::Open()
{
    Discard();
    struct stat st {};
    const bool exists = ::stat(target_.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return nullptr;
    resolved_ = target_;
    if (exists) {
        // Renaming over a link would replace the link, not the file it names.
        char* real = ::realpath(target_.c_str(), nullptr);
        if (!real) return nullptr;
        resolved_ = real;
        std::free(real);
        // A file the caller may not write is not replaced behind its back.
        if (::faccessat(AT_FDCWD, resolved_.c_str(), W_OK, AT_EACCESS) != 0) return nullptr;
    } else {
        // A link that leads nowhere would be replaced by a file of its own.
        struct stat link {};
        if (::lstat(target_.c_str(), &link) == 0) return nullptr;
    }
    // A unique name in the same folder, so the final rename stays within one
    // file system and is atomic.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = resolved_ + ".part-" + std::to_string(::getpid()) + "-" +
                           std::to_string(temp_counter.fetch_add(1));
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return nullptr;
        }
        if (exists) (void)::fchmod(fd, st.st_mode & 07777);
        file_ = ::fdopen(fd, "wb");
        if (!file_) {
            ::close(fd);
            ::unlink(name.c_str());
            return nullptr;
        }
        temp_ = std::move(name);
        return file_;
    }
    return nullptr;
}

bool Replacing_File::Commit()
{
    if (!file_) return false;
    bool ok = std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    ok = ok && std::rename(temp_.c_str(), resolved_.c_str()) == 0;
    if (!ok) ::unlink(temp_.c_str());
    temp_.clear();
    return ok;
}

void Replacing_File::Discard()
{
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}
