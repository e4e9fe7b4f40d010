#include "wavedata/sac_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/wavedata/sac_test_support.h"
#include "wavedata/init_sac_header.h"
#include "wavedata/sac_field_table.h"
#include "wavedata/sac_file.h"
#include "wavedata/sac_prepare.h"

namespace {

std::string Text(const char* field, std::size_t n) { return std::string(field, n); }

// The kinds and indices of the field table against the independent reader's
// list of header words, which is in file order (kevnm in two halves).
TEST(SacFieldTable, IndicesAreThePositionsInThePublishedLayout)
{
    Flat_Json json(Sac_Data("seism.sac") + ".json");
    auto words = json.Object("header_all");
    ASSERT_EQ(words.size(), 134u);
    int filled = 0;
    for (const SacFieldRec& f : SAC_FIELD_TABLE) {
        if (f.kind == 0) {
            EXPECT_EQ(f.name[0], '\0');
            continue;
        }
        ++filled;
        SCOPED_TRACE(f.name);
        // Position in the JSON list: floats, ints, then text slots with
        // kevnm2 as the second slot of kevnm.
        int position = f.kind == SAC_KIND_FLOAT ? f.index - 1
                       : f.kind == SAC_KIND_INT ? SAC_FLOAT_WORDS + f.index - 1
                                                : SAC_FLOAT_WORDS + SAC_INT_WORDS + f.index - 1;
        EXPECT_EQ(words[position].first, f.name);
        if (f.kind == SAC_KIND_TEXT16) {
            EXPECT_EQ(words[position + 1].first, std::string(f.name) + "2");
        }
    }
    EXPECT_EQ(filled, SAC_FIELD_TABLE_FILLED);
    EXPECT_EQ(SAC_FIELD_TABLE[SAC_FIELD_TABLE_FILLED - 1].kind, SAC_KIND_TEXT8);
}

TEST(SacFieldTable, TerminatesOnlyTheListedTexts)
{
    SacHeader h;
    std::memset(&h, 'x', sizeof h);
    Terminate_Sac_Texts(&h);
    EXPECT_EQ(Sac_Text(h.kstnm), "xxxxxxx");
    EXPECT_EQ(Sac_Text(h.kevnm), std::string(15, 'x'));
    EXPECT_EQ(h.kevnm[7], 'x');
    for (const char* f : {h.khole, h.ko, h.ka, h.kf, h.kcmpnm, h.knetwk, h.kdatrd, h.kinst})
        EXPECT_EQ(Text(f, 8), "xxxxxxx" + std::string(1, '\0'));
    for (const char* f : {h.kt0, h.kt5, h.kt9, h.kuser0, h.kuser2}) EXPECT_EQ(Text(f, 8), "xxxxxxxx");
    EXPECT_EQ(Sac_Text(h.kt1), "xxxxxxxx");  // bounded although unterminated
    EXPECT_EQ(h.npts, 0x78787878);            // numeric words untouched
}

TEST(SacHeaderDefaults, InitFillsTheDefaultHeader)
{
    SacHeader h;
    std::memset(&h, 0, sizeof h);
    EXPECT_EQ(Init_SacHeader(&h, 0.01f, 101, 2.0f), &h);
    EXPECT_EQ(h.delta, 0.01f);
    EXPECT_EQ(h.b, 2.0f);
    EXPECT_FLOAT_EQ(h.e, 3.0f);
    EXPECT_EQ(h.o, 0.0f);
    EXPECT_EQ(h.npts, 101);
    EXPECT_EQ(h.nvhdr, 6);
    EXPECT_EQ(h.iftype, 1);
    EXPECT_EQ(h.iztype, 11);
    EXPECT_EQ(h.leven, 1);
    for (float v : {h.depmin, h.scale, h.a, h.t1, h.stla, h.evdp, h.user0, h.dist, h.cmpinc, h.unused12})
        EXPECT_EQ(v, SAC_UNDEF_F);
    for (std::int32_t v : {h.nzyear, h.nzmsec, h.norid, h.idep, h.iinst, h.imagsrc, h.lpspol, h.lcalda, h.unused27})
        EXPECT_EQ(v, SAC_UNDEF_I);
    for (const char* f : {h.kstnm, h.khole, h.kt0, h.kt9, h.kuser2, h.kcmpnm, h.knetwk, h.kinst})
        EXPECT_EQ(Text(f, 8), "-12345  ");
    EXPECT_EQ(Text(h.kevnm, 16), "-12345          ");
}

// A header as a file might hold it: the defaults with a few fields set.
SacHeader Header_With(const char* kcmpnm, int idep)
{
    SacHeader h;
    Init_SacHeader(&h, 0.01f, 100, 0.0f);
    std::memset(h.kcmpnm, ' ', 8);
    std::memcpy(h.kcmpnm, kcmpnm, std::strlen(kcmpnm));
    h.idep = idep;
    h.nzyear = 2020;
    h.nzjday = 60;
    h.nzhour = h.nzmin = h.nzsec = h.nzmsec = 0;
    return h;
}

TEST(SacPrepare, UnitByIdepAndChannel)
{
    struct Case {
        const char* kcmpnm;
        int idep, new_idep;
        const char* unit;
        float factor;
    };
    for (Case c : {Case{"BHZ", -12345, 7, "mm/s", 1e-6f}, Case{"SHN", 5, 7, "mm/s", 1e-6f},
                   Case{"LHZ", 5, 5, "dyne*cm", 1.0f}, Case{"HHZ", 50, 50, "V", 1e-6f},
                   Case{"HHZ", 6, 6, "mm", 1e-6f}, Case{"BHZ", 8, 8, "mm/s/s", 1e-6f},
                   Case{"EHZ", -12345, -12345, "?", 1e-6f}, Case{"EHZ", 11, 11, "?", 1e-6f}}) {
        SCOPED_TRACE(std::string(c.kcmpnm) + " " + std::to_string(c.idep));
        SacHeader h = Header_With(c.kcmpnm, c.idep);
        SacPrepared p = Prepare_Sac_Header(&h);
        EXPECT_EQ(h.idep, c.new_idep);
        EXPECT_EQ(p.unit, c.unit);
        EXPECT_EQ(p.descaling_factor, c.factor);
    }
}

TEST(SacPrepare, TextsTimeAndDistance)
{
    SacHeader h = Header_With("BHZ,\t", 7);
    std::memcpy(h.kstnm, "ABCD  , ", 8);
    std::memcpy(h.knetwk, "XXXXXXXX", 8);
    h.nzyear = 99;
    h.nzjday = 32;
    h.nzhour = 1;
    h.nzmsec = 500;
    h.stla = 0.0f;
    h.stlo = 0.0f;
    h.evla = 0.0f;
    h.evlo = 10.0f;
    h.stdp = -5.0f;
    SacPrepared p = Prepare_Sac_Header(&h);
    EXPECT_EQ(Sac_Text(h.kcmpnm), "BHZ");
    EXPECT_EQ(Sac_Text(h.kstnm), "ABCD");
    EXPECT_EQ(Sac_Text(h.knetwk), "XXXXXXX");
    EXPECT_EQ(h.nzyear, 1999);
    EXPECT_EQ(p.year, 1999);
    EXPECT_EQ(p.month, 2);
    EXPECT_EQ(p.day, 1);
    // 1999-02-01 01:00:00.5 UTC: JD 2451210.5 + (1 h + 0.5 s).
    EXPECT_NEAR((p.reference_jd - 2451210.5) * 86400.0, 3600.5, 1e-3);
    EXPECT_NEAR(h.dist, 10 * 0.01745329252 * 6371, 0.01);  // undefined: filled
    EXPECT_NEAR(h.az, 270.0, 1e-3);
    EXPECT_EQ(h.stdp, 0.0f);

    SacHeader kept = Header_With("BHZ", 7);
    kept.stla = kept.stlo = kept.evla = 0.0f;
    kept.evlo = 10.0f;
    kept.dist = 100.0f;
    kept.az = 12.0f;
    Prepare_Sac_Header(&kept);
    EXPECT_EQ(kept.dist, 100.0f);
    EXPECT_EQ(kept.az, 12.0f);

    // Without event coordinates nothing is computed from -12345.
    SacHeader no_event = Header_With("BHZ", 7);
    no_event.stla = 10.0f;
    no_event.stlo = 20.0f;
    Prepare_Sac_Header(&no_event);
    EXPECT_EQ(no_event.dist, SAC_UNDEF_F);
    EXPECT_EQ(no_event.az, SAC_UNDEF_F);
    EXPECT_EQ(no_event.nzyear, 2020);
}

TEST(SacByteOrder, NvhdrOverridesAWrongGuess)
{
    Temp_Dir dir;
    auto little = Read_Sac(Sac_Data("test.sac"));
    ASSERT_TRUE(little);

    // The big-endian file under a plain name, the little-endian one under a
    // name holding "BIGENDIAN": both read as the same record.
    for (auto [source, target] : {std::pair{"test_BIGENDIAN.sac", "plain.sac"},
                                  std::pair{"test.sac", "x_BIGENDIAN.sac"}}) {
        SCOPED_TRACE(target);
        Write_Bytes(dir.Path() + target, File_Bytes(Sac_Data(source)));
        std::string error;
        auto record = Read_Sac(dir.Path() + target, &error);
        ASSERT_TRUE(record) << error;
        EXPECT_EQ(record->samples, little->samples);
        EXPECT_EQ(record->header.npts, 100);
        EXPECT_EQ(record->header.nzjday, 199);
        EXPECT_EQ(Text(record->header.kevnm, 16), "FUNCGEN: SINE   ");
    }

    auto bytes = File_Bytes(Sac_Data("test.sac"));
    EXPECT_EQ(Sac_Path_Byte_Order("/a/b_BIGENDIAN/c.sac"), Sac_Byte_Order::big);
    EXPECT_EQ(Sac_Path_Byte_Order("/a/bigendian.sac"), Sac_Byte_Order::little);
    EXPECT_EQ(Detect_Sac_Byte_Order(bytes.data(), Sac_Byte_Order::little), Sac_Byte_Order::little);
    EXPECT_EQ(Detect_Sac_Byte_Order(bytes.data(), Sac_Byte_Order::big), Sac_Byte_Order::little);
    // nvhdr 6 in neither order: the assumption stands.
    bytes[offsetof(SacHeader, nvhdr)] = 7;
    EXPECT_EQ(Detect_Sac_Byte_Order(bytes.data(), Sac_Byte_Order::big), Sac_Byte_Order::big);
}

}  // namespace
