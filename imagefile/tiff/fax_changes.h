// Change lists of bilevel rows: the positions where the colour changes along
// a row that starts white, and the row they describe.
#pragma once

#include <cstdint>

namespace imagefile::fax {

// Most changes one row may hold; a row with more cannot be coded in two
// dimensions here.
constexpr int kMaxChanges = 8191;
// Entries kept after a list's changes, all equal to the width, so that the
// searches along a reference line never pass its end.
constexpr int kSentinels = 4;

// Lists the changes of a row of `width` bits (1 = white) into `changes` and
// appends the sentinels: the number of changes, or -1 when there are more
// than `limit`. `changes` holds limit + kSentinels entries.
int Find_Changes(const uint8_t* row, int width, int* changes, int limit);

// End of the run of `colour` (0 white, 1 black) that starts at bit `from`
// of a row of `width` bits: the first bit of another colour, or the width.
int Run_End(const uint8_t* row, int width, int from, int colour);

// Writes the row that the changes describe: (width + 7) / 8 bytes, white
// runs as 1 bits, the bits past the width 0.
void Fill_Row(uint8_t* row, int width, const int* changes, int count);

}  // namespace imagefile::fax
