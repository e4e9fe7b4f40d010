// The SAC binary header, version 6: 70 float32 words, 40 int32 words and the
// text fields, 632 bytes in the published order. The record's memory layout is
// the file layout, so a header moves between file bytes and the record by
// plain copies (plus a word-wise byte swap for big-endian files).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Undefined value of numeric words; text fields hold "-12345".
constexpr float SAC_UNDEF_F = -12345.0f;
constexpr std::int32_t SAC_UNDEF_I = -12345;
constexpr int SAC_HEADER_BYTES = 632;
constexpr int SAC_FLOAT_WORDS = 70;
constexpr int SAC_INT_WORDS = 40;

struct SacHeader {
    // float words 0..69
    float delta, depmin, depmax, scale, odelta;
    float b, e, o, a, internal_fmt;
    float t0, t1, t2, t3, t4, t5, t6, t7, t8, t9;
    float f;
    float resp0, resp1, resp2, resp3, resp4, resp5, resp6, resp7, resp8, resp9;
    float stla, stlo, stel, stdp;
    float evla, evlo, evel, evdp;
    float mag;
    float user0, user1, user2, user3, user4, user5, user6, user7, user8, user9;
    float dist, az, baz, gcarc;
    float internal_sb, internal_sdelta;
    float depmen, cmpaz, cmpinc;
    float xminimum, xmaximum, yminimum, ymaximum;
    float unused6, unused7, unused8, unused9, unused10, unused11, unused12;
    // int words 0..39
    std::int32_t nzyear, nzjday, nzhour, nzmin, nzsec, nzmsec;
    std::int32_t nvhdr, norid, nevid, npts;
    std::int32_t internal_nsnpts, nwfid, nxsize, nysize, unused15;
    std::int32_t iftype, idep, iztype, unused16, iinst;
    std::int32_t istreg, ievreg, ievtyp, iqual, isynth;
    std::int32_t imagtyp, imagsrc;
    std::int32_t unused19, unused20, unused21, unused22, unused23, unused24, unused25, unused26;
    std::int32_t leven, lpspol, lovrok, lcalda, unused27;
    // text fields: 8 bytes each, kevnm 16; not necessarily terminated
    char kstnm[8];
    char kevnm[16];
    char khole[8], ko[8], ka[8];
    char kt0[8], kt1[8], kt2[8], kt3[8], kt4[8], kt5[8], kt6[8], kt7[8], kt8[8], kt9[8];
    char kf[8];
    char kuser0[8], kuser1[8], kuser2[8];
    char kcmpnm[8], knetwk[8], kdatrd[8], kinst[8];
};

static_assert(std::is_trivially_copyable_v<SacHeader> && std::is_standard_layout_v<SacHeader>);
static_assert(sizeof(SacHeader) == SAC_HEADER_BYTES, "SAC header must be 632 bytes");
static_assert(offsetof(SacHeader, nzyear) == 4 * SAC_FLOAT_WORDS);
static_assert(offsetof(SacHeader, kstnm) == 4 * (SAC_FLOAT_WORDS + SAC_INT_WORDS));
static_assert(offsetof(SacHeader, kcmpnm) == 600 && offsetof(SacHeader, kinst) == 624);
