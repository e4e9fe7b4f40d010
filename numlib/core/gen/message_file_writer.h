// Writes the binary message file from (code, name, template) entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nml::gen {

struct Message {
    int code = 0;
    std::string name;
    std::string text;
};

struct Layout {
    int shift = 2;              // blocks counted in units of 2^shift bytes
    bool big_endian = false;    // the byte order of the 16-bit fields
};

// The file's bytes; empty with a reason in *error when the entries do not
// fit the format (codes clash after the modulo, a table overflows).
std::vector<unsigned char> Message_File_Bytes(std::vector<Message> messages, const Layout& layout,
                                              std::string* error);

// Parses the source: "code name template" per line, '#' comments.
std::vector<Message> Parse_Message_Source(const std::string& text, std::string* error);

}  // namespace nml::gen
