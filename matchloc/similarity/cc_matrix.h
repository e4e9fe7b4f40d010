// The binary CC matrix (".lm3"): the CC_mean_h values of a similarity
// report as an n x n x 1 grid of 16-bit cells, little-endian.
#pragma once

#include <cstdint>
#include <string>

// Largest event count the grid's 16-bit dimensions hold.
constexpr int CC_MATRIX_MAX_EVENTS = 32767;

// Bytes of the grid header before the cells.
constexpr int CC_MATRIX_HEADER_BYTES = 28;

// The matrix path of a report: the report path without its last three
// characters, plus "lm3" ("CC_templates.txt" gives "CC_templates.lm3");
// a path shorter than three characters gets ".lm3" appended.
std::string CC_Matrix_Path(const std::string& report_path);

// The stored value of a CC: cc x 10000 (in float) truncated toward zero,
// held to the 16-bit range; 0 for a non-finite value.
std::int16_t CC_Matrix_Cell(float cc);

// The grid header for n events: int16 20, 37, 3, 0, n, n, 1, 0, then
// float32 1000 three times.
void Encode_CC_Matrix_Header(int n, unsigned char (&out)[CC_MATRIX_HEADER_BYTES]);

// Reads a similarity report back and, with a matrix path, writes the ".lm3"
// matrix of its CC_mean_h values (cells without a pair block 0). Returns the
// report's event count n; 0 when the report cannot be read, its count is not
// within 1 .. 32767, it lacks its n name lines, or the matrix cannot be
// written (nothing then replaces an old matrix); *error (when given) then
// says why.
int Write_CC_Matrix(const std::string& report_path, const char* matrix_path, std::string* error);
