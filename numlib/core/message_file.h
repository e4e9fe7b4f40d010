// Reader of the binary message file "nmlerr.bin": a header of 16-bit fields
// (either byte order), a sorted code table, a block table and one block per
// message holding its template and code name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nml::detail {

class MessageFile {
 public:
    // Reads the header and tables from fd, which the reader then keeps
    // (closed by the destructor). False with the reason on failure.
    bool Load(int fd, std::string* reason);
    // Index of code (taken modulo 100000, as 16 bits) or -1.
    int Index(int code) const;
    // The template and code name of message index; false with the reason
    // when the block cannot be read or is damaged.
    bool Read(int index, std::string* text, std::string* name, std::string* reason) const;
    std::size_t Size() const { return codes_.size(); }

    MessageFile() = default;
    MessageFile(const MessageFile&) = delete;
    MessageFile& operator=(const MessageFile&) = delete;
    ~MessageFile();

 private:
    int fd_ = -1;
    std::vector<std::uint16_t> codes_;
    std::vector<std::uint16_t> blocks_;
    std::size_t block_limit_ = 0;
    unsigned shift_ = 0;
    std::uint64_t data_offset_ = 0;
};

// Forgets the loaded file and the search path, so the next lookup loads
// again (tests only).
void Forget_Message_File();

}  // namespace nml::detail
