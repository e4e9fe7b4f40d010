// A piece of outside text made fit to stand in a message: bounded in length
// and free of bytes that would corrupt a terminal or a log line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// `text` in double quotes, at most `max_chars` of its bytes, control bytes
// and bytes 0x7F..0xFF escaped as \n, \r, \t or \xHH (a backslash as \\), and
// "..." plus the whole length appended when it was cut: a 50 MB line quotes
// as "<first 100 bytes>"... (52428800 bytes).
std::string Quote_Text(std::string_view text, std::size_t max_chars = 100);
