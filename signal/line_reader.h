// Text input toolkit: opening a text input, reading its data lines, and
// reading values that follow keywords.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/input_source.h"

using Text_File = platform::InputSource;

// Opens a path as a local text file, or as an internet address when the path
// starts with "http://", "https://" or "ftp://". Owns what it opens.
class ZQ_LineReader {
public:
    ZQ_LineReader() = default;
    ~ZQ_LineReader() = default;
    ZQ_LineReader(const ZQ_LineReader&) = delete;
    ZQ_LineReader& operator=(const ZQ_LineReader&) = delete;

    // Closes any open input, then opens `path`, a local path only when it
    // names what `local` allows (by default a regular file). Returns the open
    // input (also kept by the reader), or null on failure; Error() then names
    // the path and the reason.
    Text_File* Open(const std::string& path, platform::Local_Input local = platform::Local_Input::regular_file);

    // Closes the open input; nothing when none is open.
    void Close();

    Text_File* File() const { return file_.get(); }
    const std::string& Error() const { return error_; }

private:
    std::unique_ptr<Text_File> file_;
    std::string error_;
};

// Reads the next data line into `line`: a line that is not empty, does not
// start (after blanks and tabs) with a control character, and whose first
// non-blank character is none of '/', '!', '#', '%', '*'. Leading blanks are
// kept, the line end is removed, and so is a UTF-8 byte-order mark before the
// input's first line.
// Returns 1 with the line; 0 at the end of the input or on a read error
// (`line` left as it was), and 0 at a line that begins with "[END]" (`line`
// then holds that marker line; a later call reads the lines after it).
int Read_Data_Line(std::string& line, Text_File* file);

// Outcome of looking up a keyword's value.
enum class Key_Status {
    ok,          // the keyword was found and a value read after it
    absent,      // the keyword does not occur in the line
    unreadable,  // the keyword occurs but no value of the asked type follows it
};

// Strict forms: read the number that follows the first occurrence of `key`
// (leading blanks skipped) into `*out`, which is untouched unless the result
// is Key_Status::ok. Values out of the type's range are unreadable.
Key_Status Key_Find_Float(std::string_view line, std::string_view key, float* out);
Key_Status Key_Find_Double(std::string_view line, std::string_view key, double* out);
Key_Status Key_Find_Int(std::string_view line, std::string_view key, int* out);

// Lenient forms: the value after the first occurrence of `key`, or `def` when
// the keyword is absent or no value can be read. The keyword "=" therefore
// gives the value after the first '=' of the line.
float Key_Float(std::string_view line, std::string_view key, float def);
int Key_Int(std::string_view line, std::string_view key, int def);

// The text after the first occurrence of `key`, leading blanks and double
// quotes skipped; cut before the first '"' or '<' if any, otherwise before the
// first blank, ',', ';', tab, CR or LF. `def` when the keyword is absent; ""
// when it is followed by nothing. A quoted value keeps its inner blanks.
std::string Key_String(std::string_view line, std::string_view key, const std::string& def);
