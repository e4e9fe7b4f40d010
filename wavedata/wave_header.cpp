#include "wavedata/wave_header.h"

#include <cstring>

void ZQ_WaveHeader::Reset()
{
    trace_count = 0;
    std::memset(descriptor_text, 0, sizeof descriptor_text);
    TIME_SEC_USEC.sec = 0;
    TIME_SEC_USEC.usec = 0;
    ACQUISITION_DATE = "";
    ACQUISITION_TIME = "";
    TRACE_SORT = "";
    TIMEUNITS = "Time(sec)";
    UNITS = "";
    WAVEUNITS = "";
    NOTE = "";
    COMMENTS = "";
    RCV_NOTE = "";
    NUMBER_SOURCES = 0;
    NUMBER_RECEIVERS = 0;
    ROTATION[0] = ROTATION[1] = 0;
}
