// The SAC field table (name, kind, 1-based index within the kind) and the
// terminating of the header's text fields that the readers do with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "wavedata/sac_header.h"

// Kinds of the field table.
constexpr std::int32_t SAC_KIND_FLOAT = 1;
constexpr std::int32_t SAC_KIND_INT = 2;
constexpr std::int32_t SAC_KIND_TEXT8 = 3;
constexpr std::int32_t SAC_KIND_TEXT16 = 4;

struct SacFieldRec {
    char name[16];
    std::int32_t kind;
    // Float word, int word, or 8-byte text slot counted from kstnm; 1-based.
    std::int32_t index;
};

constexpr int SAC_FIELD_TABLE_SIZE = 134;
constexpr int SAC_FIELD_TABLE_FILLED = 64;

// The first 64 entries are the fields Quorvel knows by name, in header
// order; the rest are zero.
extern const SacFieldRec SAC_FIELD_TABLE[SAC_FIELD_TABLE_SIZE];

// Puts a terminator into the last byte of every text field listed in the
// field table (8th byte of an 8-byte field, 16th of kevnm). kt0-kt9 and
// kuser0-kuser2 are not listed and stay as they are.
void Terminate_Sac_Texts(SacHeader* header);

// A header text up to its first terminator, never past the field's end:
// safe for fields the readers leave unterminated.
template <std::size_t N>
std::string_view Sac_Text(const char (&field)[N])
{
    std::size_t n = 0;
    while (n < N && field[n] != '\0') ++n;
    return std::string_view(field, n);
}
