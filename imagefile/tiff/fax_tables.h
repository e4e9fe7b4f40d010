#pragma once
// Code tables of the CCITT run-length and two-dimensional codings (ITU-T
// T.4 and T.6) and the lookup tables their decoders use.

#include <cstdint>

namespace imagefile::fax {

struct Code {
    uint16_t bits;   // right-aligned
    uint8_t length;
};

// Run-length codes of one colour, 104 entries: terminating codes of runs 0
// to 63, make-up codes of 64 to 1728 and the shared extended make-up codes
// of 1792 to 2560, all in steps of 64.
constexpr int kRunCodes = 104;
extern const Code kWhiteCodes[kRunCodes];
extern const Code kBlackCodes[kRunCodes];

// The run length that entry i of a run-code table stands for.
constexpr int Run_Of_Entry(int i) { return i < 64 ? i : (i - 63) * 64; }

enum Mode : uint8_t { kVR3, kVR2, kVR1, kV0, kVL1, kVL2, kVL3, kPass, kHorizontal, kBadMode };
// Mode codes in the order of Mode: vertical mode k puts a1 at b1 + 3 - k.
extern const Code kModeCodes[9];

constexpr Code kEol = {0x001, 12};

// Decoding: the entry of a run table indexed by the next 13 bits, and of the
// mode table by the next 7 bits. Length 0 marks bits that begin no code.
struct RunEntry {
    uint16_t run;
    uint8_t length;
};
struct ModeEntry {
    uint8_t mode;
    uint8_t length;
};
constexpr int kRunBits = 13;
constexpr int kModeBits = 7;
const RunEntry* White_Run_Table();
const RunEntry* Black_Run_Table();
const ModeEntry* Mode_Table();

}  // namespace imagefile::fax
