#include "matchloc/tools/station_file.h"

#include "tests/support/temp_dir.h"
#include "tests/support/text_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace {

std::string Write(const Temp_Dir& dir, const std::string& name, const std::string& text)
{
    const std::string path = dir.Path() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

}  // namespace

TEST(LoadStationFile, ReadsTabAndBlankLinesAfterTheMarker)
{
    Temp_Dir dir;
    const std::string path = Write(dir, "st.txt",
                                   "header 104.0 30.0 1 1 1 1 AA BBBB\n"
                                   "[DATA-SHORT] stations\n"
                                   "104.1\t30.2\t500\t1\t2\t3\tXY\tABCD\n"
                                   "104.1 30.2 500 1 2 3 XY ABCD\r\n"
                                   "104.5  29.6   10  1 2 3  XY  EFGH\n"
                                   "\n"
                                   "104.6 29.7 20 1 2\n"   // short line
                                   "east 29.7 20 1 2 3 XY IJKL\n");
    Station_List list;
    list.push_back(std::make_unique<CStationObj>("OL", "OLD"));
    std::vector<std::string> messages;
    ASSERT_EQ(Load_Station_File(path, 29.5f, 104.5f, 150000.0f, &list, &messages), 1);
    ASSERT_EQ(list.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(list[i]->network, "XY");
        EXPECT_EQ(list[i]->station, "ABCD");
        EXPECT_EQ(list[i]->key, "XYABCD");
        EXPECT_FLOAT_EQ(list[i]->longitude, 104.1f);
        EXPECT_FLOAT_EQ(list[i]->latitude, 30.2f);
        EXPECT_FLOAT_EQ(list[i]->elevation, 500.0f);
    }
    EXPECT_EQ(list[2]->station, "EFGH");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find(path + " line 7"), std::string::npos);
    EXPECT_NE(messages[1].find(path + " line 8"), std::string::npos);

    // About 87 km to ABCD and 11 km to EFGH; 0 or less switches the filter off.
    ASSERT_EQ(Load_Station_File(path, 29.5f, 104.5f, 50.0f, &list), 1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->station, "EFGH");
    ASSERT_EQ(Load_Station_File(path, 0.0f, 0.0f, -1.0f, &list), 1);
    EXPECT_EQ(list.size(), 3u);
}

TEST(LoadStationFile, DamagedLinesAreQuotedShortAndEscaped)
{
    Temp_Dir dir;
    const std::string path =
        Write(dir, "st.txt", "[DATA-SHORT]\n104.6 29.7\x1b[2J" + std::string(100000, '\xff') + "\n");
    Station_List list;
    std::vector<std::string> messages;
    ASSERT_EQ(Load_Station_File(path, 0.0f, 0.0f, -1.0f, &list, &messages), 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(path + " line 2: fewer than eight station fields in \"104.6 29.7\\x1B[2J\\xFF"),
              std::string::npos)
        << messages[0];
    EXPECT_NE(messages[0].find("... (100014 bytes)"), std::string::npos) << messages[0];
    EXPECT_EQ(messages[0].find('\x1b'), std::string::npos);
}

TEST(LoadStationFile, WithoutMarkerOrFileTheListIsEmpty)
{
    Temp_Dir dir;
    Station_List list;
    list.push_back(std::make_unique<CStationObj>("OL", "OLD"));
    const std::string path = Write(dir, "none.txt", "104.1 30.2 500 1 2 3 XY ABCD\n");
    EXPECT_EQ(Load_Station_File(path, 0, 0, -1, &list), 0);
    EXPECT_TRUE(list.empty());

    list.push_back(std::make_unique<CStationObj>("OL", "OLD"));
    std::vector<std::string> messages;
    EXPECT_EQ(Load_Station_File(dir.Path() + "missing.txt", 0, 0, -1, &list, &messages), 0);
    EXPECT_TRUE(list.empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("missing.txt"), std::string::npos);
}

TEST(WriteStationFile, ReadsBackAndReportsAnUnwritablePath)
{
    Temp_Dir dir;
    Station_List stations;
    stations.push_back(std::make_unique<CStationObj>("XY", "ABCD"));
    stations.back()->longitude = 104.1f;
    stations.back()->latitude = -30.25f;
    stations.back()->elevation = 512.5f;
    stations.push_back(std::make_unique<CStationObj>("AB", "C1"));
    stations.back()->longitude = -70.5f;
    stations.back()->latitude = 10.0f;

    const std::string path = dir.Path() + "out.txt";
    ASSERT_EQ(Write_Station_File(path, stations), "");
    Station_List back;
    ASSERT_EQ(Load_Station_File(path, 0, 0, -1, &back), 1);
    ASSERT_EQ(back.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back[i]->key, stations[i]->key);
        EXPECT_NEAR(back[i]->longitude, stations[i]->longitude, 1e-5);
        EXPECT_NEAR(back[i]->latitude, stations[i]->latitude, 1e-5);
        EXPECT_NEAR(back[i]->elevation, stations[i]->elevation, 1e-3);
    }
    const std::string bad = dir.Path() + "no/such/folder/out.txt";
    EXPECT_NE(Write_Station_File(bad, stations).find(bad), std::string::npos);
}

TEST(WriteStationFile, RefusesControlBytesAndWhatWouldNotReadBack)
{
    Temp_Dir dir;
    const std::string kept = "[DATA-SHORT]\nkept\n";
    struct Case {
        std::string network, station;
        float longitude;
        const char* why;
    } cases[] = {
        {"XY", "AB\nCD", 104.0f, "control byte"},   // splits the line
        {"X\tY", "ABCD", 104.0f, "control byte"},   // adds a field
        {"XY", "AB\rCD", 104.0f, "control byte"},   // reads as a line end
        {"XY", std::string("AB\0CD", 5), 104.0f, "control byte"},  // cut by the C text
        {"XY", "AB\x7f", 104.0f, "control byte"},
        {"", "ABCD", 104.0f, "empty"},
        {"XY", "ABCD ", 104.0f, "blank"},           // the last field loses it
        {"XY", "ABCD", std::nanf(""), "not a number"},
    };
    for (const Case& c : cases) {
        const std::string path = Write(dir, "out.txt", kept);
        Station_List stations;
        stations.push_back(std::make_unique<CStationObj>("XY", "GOOD"));
        stations.push_back(std::make_unique<CStationObj>(c.network, c.station));
        stations.back()->longitude = c.longitude;
        const std::string error = Write_Station_File(path, stations);
        EXPECT_NE(error.find(path), std::string::npos) << c.station;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(Read_All(path), kept) << error;
    }

    // Blanks inside codes and UTF-8 letters read back as written.
    const std::string path = dir.Path() + "blanks.txt";
    Station_List stations;
    stations.push_back(std::make_unique<CStationObj>("X Y", " \xc3\xa9t\xc3\xa9 1"));
    ASSERT_EQ(Write_Station_File(path, stations), "");
    Station_List back;
    ASSERT_EQ(Load_Station_File(path, 0, 0, -1, &back), 1);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->network, stations[0]->network);
    EXPECT_EQ(back[0]->station, stations[0]->station);
}
