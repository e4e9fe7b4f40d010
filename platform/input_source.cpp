#include "platform/input_source.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/network_fetch.h"
#include "platform/regular_file.h"

namespace platform {
namespace {

// Splits one line off `data` at `pos`; strips "\n" or "\r\n".
bool Next_Line(std::string_view data, std::size_t& pos, std::string& line)
{
    if (pos >= data.size()) return false;
    std::size_t end = data.find('\n', pos);
    std::size_t next = end == std::string_view::npos ? data.size() : end + 1;
    if (end == std::string_view::npos) end = data.size();
    std::size_t stop = end;
    if (stop > pos && data[stop - 1] == '\r') --stop;
    line.assign(data.substr(pos, stop - pos));
    pos = next;
    return true;
}

class FileSource final : public InputSource {
public:
    FileSource(std::string path, std::FILE* f) : InputSource(std::move(path)), f_(f) {}
    ~FileSource() override { std::fclose(f_); }

    bool Read_Line(std::string& line) override
    {
        std::string text;
        int c;
        bool any = false;
        while ((c = std::getc(f_)) != EOF) {
            any = true;
            if (c == '\n') break;
            text.push_back(static_cast<char>(c));
        }
        if (std::ferror(f_)) {
            error_ = "read error in " + path_ + ": " + std::strerror(errno);
            return false;
        }
        if (!any) return false;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        line = std::move(text);
        ++line_number_;
        return true;
    }

    std::size_t Read(void* data, std::size_t size) override
    {
        std::size_t got = std::fread(data, 1, size, f_);
        if (got < size && std::ferror(f_)) error_ = "read error in " + path_ + ": " + std::strerror(errno);
        return got;
    }

    bool Seek(std::uint64_t offset) override
    {
        std::int64_t size = Size();
        if (size < 0 || offset > static_cast<std::uint64_t>(size)) return false;
        return fseeko(f_, static_cast<off_t>(offset), SEEK_SET) == 0;
    }

    std::int64_t Size() const override
    {
        off_t here = ftello(f_);
        if (here < 0 || fseeko(f_, 0, SEEK_END) != 0) return -1;
        off_t end = ftello(f_);
        fseeko(f_, here, SEEK_SET);
        return end;
    }

private:
    std::FILE* f_;
};

class MemorySource final : public InputSource {
public:
    MemorySource(std::string path, std::string data)
        : InputSource(std::move(path)), data_(std::move(data)) {}

    bool Read_Line(std::string& line) override
    {
        if (!Next_Line(data_, pos_, line)) return false;
        ++line_number_;
        return true;
    }

    std::size_t Read(void* data, std::size_t size) override
    {
        std::size_t n = std::min(size, data_.size() - pos_);
        std::memcpy(data, data_.data() + pos_, n);
        pos_ += n;
        return n;
    }

    bool Seek(std::uint64_t offset) override
    {
        if (offset > data_.size()) return false;
        pos_ = static_cast<std::size_t>(offset);
        return true;
    }

    std::int64_t Size() const override { return static_cast<std::int64_t>(data_.size()); }

private:
    std::string data_;
    std::size_t pos_ = 0;
};

}  // namespace

bool Is_Network_Path(std::string_view path) { return !Network_Scheme(path).empty(); }

std::unique_ptr<InputSource> Open_Input(const std::string& path, std::string* error, Local_Input local)
{
    if (Is_Network_Path(path)) {
        std::string body, why;
        if (!Fetch_Url(path, &body, &why)) {
            if (error) *error = why;
            return nullptr;
        }
        return std::make_unique<MemorySource>(path, std::move(body));
    }
    std::FILE* f = nullptr;
    if (local == Local_Input::regular_file) {
        const int fd = Open_Regular_File(path, error);
        if (fd < 0) return nullptr;
        f = ::fdopen(fd, "rb");
        const int fault = errno;
        if (!f) ::close(fd);
        errno = fault;
    } else {
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            if (error) *error = "cannot open " + path + ": it is a folder";
            return nullptr;
        }
        f = std::fopen(path.c_str(), "rb");
    }
    if (!f) {
        if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<FileSource>(path, f);
}

}  // namespace platform
