#include "numlib/core/message_file.h"

#include <unistd.h>

#include <algorithm>

namespace nml::detail {
namespace {

constexpr std::uint16_t kMagic = 29432;

std::uint16_t Swap(std::uint16_t v) { return static_cast<std::uint16_t>((v << 8) | (v >> 8)); }

// Reads exactly count 16-bit values at offset, swapped when asked.
bool Read_U16(int fd, std::uint64_t offset, std::size_t count, bool swap, std::vector<std::uint16_t>* out)
{
    out->assign(count, 0);
    const std::size_t bytes = count * 2;
    if (bytes == 0) return true;
    const ssize_t got = pread(fd, out->data(), bytes, static_cast<off_t>(offset));
    if (got < 0 || static_cast<std::size_t>(got) != bytes) return false;
    if (swap) std::transform(out->begin(), out->end(), out->begin(), Swap);
    return true;
}

}  // namespace

MessageFile::~MessageFile()
{
    if (fd_ >= 0) close(fd_);
}

bool MessageFile::Load(int fd, std::string* reason)
{
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
    codes_.clear();
    blocks_.clear();
    std::vector<std::uint16_t> header;
    if (!Read_U16(fd, 0, 7, false, &header)) {
        *reason = "File is shorter than its header";
        return false;
    }
    bool swap = false;
    if (header[0] != kMagic) {
        if (Swap(header[0]) != kMagic) {
            *reason = "File is not in nmlerr.bin format";
            return false;
        }
        swap = true;
        std::transform(header.begin(), header.end(), header.begin(), Swap);
    }
    const std::size_t n = header[2];
    shift_ = header[6];
    if (shift_ > 15) {
        *reason = "File has a damaged header";
        return false;
    }
    block_limit_ = std::size_t{header[4]} + header[5] + 2;
    if (!Read_U16(fd, 14, n, swap, &codes_) || !Read_U16(fd, 14 + 2 * n, n + 1, swap, &blocks_)) {
        *reason = "File is shorter than its tables";
        codes_.clear();
        return false;
    }
    const std::uint64_t unit = std::uint64_t{1} << shift_;
    data_offset_ = 4 * n + 15;
    if (shift_ > 0) data_offset_ = (4 * n + 16 + unit - 1) / unit * unit;
    return true;
}

int MessageFile::Index(int code) const
{
    const auto key = static_cast<std::uint16_t>(code % 100000);
    const auto it = std::lower_bound(codes_.begin(), codes_.end(), key);
    if (it == codes_.end() || *it != key) return -1;
    return static_cast<int>(it - codes_.begin());
}

bool MessageFile::Read(int index, std::string* text, std::string* name, std::string* reason) const
{
    const auto i = static_cast<std::size_t>(index);
    if (index < 0 || i >= codes_.size() || blocks_[i + 1] < blocks_[i]) {
        *reason = "Message block is damaged";
        return false;
    }
    // A block is read with one unit beyond the start of the next.
    const std::size_t length = (std::size_t{blocks_[i + 1]} - blocks_[i] + 1) << shift_;
    if (length > block_limit_) {
        *reason = "Message block too large";
        return false;
    }
    std::string block(length, '\0');
    const std::uint64_t at = data_offset_ + (std::uint64_t{blocks_[i]} << shift_);
    const ssize_t got = pread(fd_, block.data(), length, static_cast<off_t>(at));
    if (got < 0) {
        *reason = "Cannot seek to correct location";
        return false;
    }
    block.resize(static_cast<std::size_t>(got));
    // Template and name must both end inside what was read.
    const std::size_t end_text = block.find('\0');
    const std::size_t end_name = end_text == std::string::npos ? end_text : block.find('\0', end_text + 1);
    if (end_name == std::string::npos) {
        *reason = "Message block is damaged";
        return false;
    }
    text->assign(block, 0, end_text);
    name->assign(block, end_text + 1, end_name - end_text - 1);
    return true;
}

}  // namespace nml::detail
