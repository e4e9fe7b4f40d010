#include "wavedata/sac_field_table.h"

const SacFieldRec SAC_FIELD_TABLE[SAC_FIELD_TABLE_SIZE] = {
    {"delta", SAC_KIND_FLOAT, 1},   {"depmin", SAC_KIND_FLOAT, 2},  {"depmax", SAC_KIND_FLOAT, 3},
    {"scale", SAC_KIND_FLOAT, 4},   {"odelta", SAC_KIND_FLOAT, 5},  {"b", SAC_KIND_FLOAT, 6},
    {"e", SAC_KIND_FLOAT, 7},       {"o", SAC_KIND_FLOAT, 8},       {"a", SAC_KIND_FLOAT, 9},
    {"t0", SAC_KIND_FLOAT, 11},     {"t1", SAC_KIND_FLOAT, 12},     {"t2", SAC_KIND_FLOAT, 13},
    {"t3", SAC_KIND_FLOAT, 14},     {"t4", SAC_KIND_FLOAT, 15},     {"t5", SAC_KIND_FLOAT, 16},
    {"t6", SAC_KIND_FLOAT, 17},     {"t7", SAC_KIND_FLOAT, 18},     {"t8", SAC_KIND_FLOAT, 19},
    {"t9", SAC_KIND_FLOAT, 20},     {"f", SAC_KIND_FLOAT, 21},      {"stla", SAC_KIND_FLOAT, 32},
    {"stlo", SAC_KIND_FLOAT, 33},   {"stel", SAC_KIND_FLOAT, 34},   {"stdp", SAC_KIND_FLOAT, 35},
    {"evla", SAC_KIND_FLOAT, 36},   {"evlo", SAC_KIND_FLOAT, 37},   {"evel", SAC_KIND_FLOAT, 38},
    {"evdp", SAC_KIND_FLOAT, 39},   {"dist", SAC_KIND_FLOAT, 51},   {"az", SAC_KIND_FLOAT, 52},
    {"baz", SAC_KIND_FLOAT, 53},    {"gcarc", SAC_KIND_FLOAT, 54},  {"depmen", SAC_KIND_FLOAT, 57},
    {"cmpaz", SAC_KIND_FLOAT, 58},  {"cmpinc", SAC_KIND_FLOAT, 59},
    {"nzyear", SAC_KIND_INT, 1},    {"nzjday", SAC_KIND_INT, 2},    {"nzhour", SAC_KIND_INT, 3},
    {"nzmin", SAC_KIND_INT, 4},     {"nzsec", SAC_KIND_INT, 5},     {"nzmsec", SAC_KIND_INT, 6},
    {"nvhdr", SAC_KIND_INT, 7},     {"npts", SAC_KIND_INT, 10},     {"iftype", SAC_KIND_INT, 16},
    {"idep", SAC_KIND_INT, 17},     {"iztype", SAC_KIND_INT, 18},   {"iinst", SAC_KIND_INT, 20},
    {"ievtyp", SAC_KIND_INT, 23},   {"iqual", SAC_KIND_INT, 24},    {"isynth", SAC_KIND_INT, 25},
    {"leven", SAC_KIND_INT, 36},    {"lpspol", SAC_KIND_INT, 37},   {"lovrok", SAC_KIND_INT, 38},
    {"lcalda", SAC_KIND_INT, 39},
    {"kstnm", SAC_KIND_TEXT8, 1},   {"kevnm", SAC_KIND_TEXT16, 2},  {"khole", SAC_KIND_TEXT8, 4},
    {"ko", SAC_KIND_TEXT8, 5},      {"ka", SAC_KIND_TEXT8, 6},      {"kf", SAC_KIND_TEXT8, 17},
    {"kcmpnm", SAC_KIND_TEXT8, 21}, {"knetwk", SAC_KIND_TEXT8, 22}, {"kdatrd", SAC_KIND_TEXT8, 23},
    {"kinst", SAC_KIND_TEXT8, 24},
};

void Terminate_Sac_Texts(SacHeader* header)
{
    constexpr int text_start = 4 * (SAC_FLOAT_WORDS + SAC_INT_WORDS);
    constexpr int text_slots = (SAC_HEADER_BYTES - text_start) / 8;
    auto* bytes = reinterpret_cast<char*>(header);
    for (const SacFieldRec& field : SAC_FIELD_TABLE) {
        int slots = field.kind == SAC_KIND_TEXT8 ? 1 : field.kind == SAC_KIND_TEXT16 ? 2 : 0;
        if (slots == 0 || field.index < 1 || field.index + slots - 1 > text_slots) continue;
        bytes[text_start + 8 * (field.index - 1 + slots) - 1] = '\0';
    }
}
