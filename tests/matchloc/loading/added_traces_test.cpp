// What one file's load adds to a window's data is told by identity: the
// miniSEED reader groups every trace it finds by station, so the file of a
// station listed before others lands among their traces, not past them.
// Taken away again, the traces the data held stay as they lie.
#include <gtest/gtest.h>

#if QUORVEL_LIBMSEED

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "matchloc/loading/added_traces.h"
#include "tests/support/temp_dir.h"
#include "tests/wavedata/seed_libmseed_support.h"
#include "wavedata/sac_field_table.h"
#include "wavedata/seed_reader.h"

namespace {

constexpr double kFirst_Hour = 1546300800.0;  // 2019-01-01 00:00, s since 1970

// A miniSEED file of `station`'s `channels`, a minute from `hour` of
// 2019-01-01 at 10 samples per second, each sample 1000 * hour + its number.
void Write_Station_Minute(const std::string& path, const char* station, const std::vector<const char*>& channels,
                          int hour)
{
    std::vector<std::int32_t> values(600);
    for (std::size_t k = 0; k < values.size(); ++k) values[k] = 1000 * hour + static_cast<std::int32_t>(k);
    std::vector<Record> records;
    for (const char* channel : channels) {
        const std::vector<Record> r =
            Pack({"XX", station, "", channel, kFirst_Hour + 3600.0 * hour, 10.0, values}, DE_FLOAT32, 1, 512);
        records.insert(records.end(), r.begin(), r.end());
    }
    Write_Records(path, records);
}

std::vector<ZQ_WaveTrace*> Traces_Of(const ZQ_WaveData& data)
{
    std::vector<ZQ_WaveTrace*> traces;
    for (int i = 0; i < data.GetTraceCount(); ++i) traces.push_back(data.GetTrace(i));
    return traces;
}

}  // namespace

TEST(AddedTraces, AreTheFilesOwnWhereverItsReaderPutsThem)
{
    struct Case {
        const char* what;
        const char* station;
        std::vector<const char*> channels;
    };
    const std::vector<const char*> three = {"BHE", "BHN", "BHZ"};
    const Case cases[] = {
        {"the next hour of the station listed first: among the traces of the other", "AAA", three},
        {"the next hour of the station listed last", "BBB", three},
        {"the next hour of one channel of the station listed first", "AAA", {"BHZ"}},
        {"a station the data do not hold", "CCC", three},
    };
    Temp_Dir dir;
    Write_Station_Minute(dir.Path() + "AAA.00.mseed", "AAA", three, 0);
    Write_Station_Minute(dir.Path() + "BBB.00.mseed", "BBB", three, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string next = dir.Path() + c.station + ".01.mseed";
        Write_Station_Minute(next, c.station, c.channels, 1);
        ZQ_WaveDataSeed data;
        ASSERT_EQ(data.LoadFile(dir.Path() + "AAA.00.mseed", 1), 1);
        ASSERT_EQ(data.LoadFile(dir.Path() + "BBB.00.mseed", 0), 1);
        const std::vector<const ZQ_WaveTrace*> held = Held_Traces(&data);
        ASSERT_EQ(held.size(), 6u);
        ASSERT_EQ(data.LoadFile(next, 0), 1);

        const std::vector<ZQ_WaveTrace*> added = Added_Traces(data, held);
        ASSERT_EQ(added.size(), c.channels.size());
        for (const ZQ_WaveTrace* t : added) {
            EXPECT_EQ(Sac_Text(t->GetSacHeader()->kstnm), std::string(c.station));
            EXPECT_EQ(t->GetData()[0], 1000.0f) << "a trace of the next hour";
        }
        std::vector<ZQ_WaveTrace*> kept;  // the traces held, where the load left them
        for (ZQ_WaveTrace* t : Traces_Of(data))
            if (std::count(held.begin(), held.end(), t)) kept.push_back(t);
        ASSERT_EQ(kept.size(), held.size()) << "none of the traces held is lost";
        Remove_Traces(data, added);
        EXPECT_EQ(Traces_Of(data), kept);
    }
}

#endif
