// A readable input: a local file, or a resource fetched over the network when
// the path starts with "http://", "https://" or "ftp://".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class InputSource {
public:
    virtual ~InputSource() = default;

    // Reads the next line without its line end ("\n" or "\r\n"); a line of any
    // length comes back whole. Returns false at the end of the input or on a
    // read error (then Error() says which); `line` is left as it was.
    virtual bool Read_Line(std::string& line) = 0;

    // Reads up to `size` bytes. Returns the count read; fewer than asked means
    // end of input or an error (see Error()).
    virtual std::size_t Read(void* data, std::size_t size) = 0;

    // Moves to byte `offset` from the start. Returns false when the offset is
    // past the end or the source cannot seek.
    virtual bool Seek(std::uint64_t offset) = 0;

    // Total size in bytes, or -1 when unknown.
    virtual std::int64_t Size() const = 0;

    // Number of lines returned so far by Read_Line (1 after the first line).
    int Line_Number() const { return line_number_; }

    // Path or address the source was opened from.
    const std::string& Path() const { return path_; }

    // Empty, or the reason of the last failure.
    const std::string& Error() const { return error_; }

protected:
    explicit InputSource(std::string path) : path_(std::move(path)) {}
    int line_number_ = 0;
    std::string path_;
    std::string error_;
};

// True when `path` names a network resource: it starts with "http://",
// "https://" or "ftp://" (case-insensitive). Any other path is a local file,
// even one holding "http" elsewhere.
bool Is_Network_Path(std::string_view path);

// What a local path may name to be read.
enum class Local_Input {
    regular_file,  // only a regular file (links followed): never waits on a FIFO, never reads a device
    any_file,      // also a FIFO or a device, read as it comes (a FIFO's open waits for a writer)
};

// Opens `path` for reading; a network path is fetched whole within the
// default Fetch_Limits. Returns null on failure and puts a message naming
// the path and the reason into `*error` when given ("cannot open <path>:
// it is a FIFO, not a regular file", see Open_Regular_File).
std::unique_ptr<InputSource> Open_Input(const std::string& path, std::string* error = nullptr,
                                        Local_Input local = Local_Input::regular_file);

}  // namespace platform
