#include "app/dialog_fields.h"

namespace {

constexpr Field_Spec Text(int id, const char* caption, const char* initial, int max_chars = 0)
{
    return {id, Field_Type::text, caption, initial, false, 0, 0, max_chars};
}
constexpr Field_Spec Check(int id, const char* caption, const char* initial)
{
    return {id, Field_Type::check, caption, initial, false, 0, 0, 0};
}
constexpr Field_Spec Number(int id, Field_Type type, const char* caption, const char* initial)
{
    return {id, type, caption, initial, false, 0, 0, 0};
}
constexpr Field_Spec Number(int id, Field_Type type, const char* caption, const char* initial, double min,
                            double max)
{
    return {id, type, caption, initial, true, min, max, 0};
}

}  // namespace

const std::vector<Field_Spec>& Dialog_Field_Specs()
{
    using T = Field_Type;
    // The parameter path is set only by choosers and the command line, so a
    // length limit there would lock every exchange on a long path: none.
    // The event maximum takes the template count, so its range starts at 0
    // (see CQuorvelDlg::Field_Range for its top).
    static const std::vector<Field_Spec> specs = {
        Text(1001, "", ""),
        Text(1003, "", ""),
        Check(1005, "Auto close", "0"),
        Number(1006, T::real, "Time before P : ", "0.5", 0, 100),
        Number(1007, T::real, "Time after P : ", "2.5"),
        Number(1008, T::real, "Taper : ", "0", 0, 0.5),
        Number(1039, T::real, "CC detect : ", "0.4", 0.1, 1),
        Text(1012, "", ""),
        Text(1018, "", ""),
        Number(1020, T::real, "Time shift (second) : ", "1", 0.1, 5),
        Number(1021, T::real, "Time window (tS*?) : ", "2.5"),
        Check(1022, "E-W", "1"),
        Check(1023, "N-S", "1"),
        Check(1024, "U-D", "1"),
        Number(1027, T::uint32, "<= Max. num. of events ", "200", 0, 50000),
        Number(1028, T::int16, "Num. ref. station : ", "3", 1, 20),
        Text(1032, "", ""),
        Text(1044, "YYYY mm DD hh :", "", 13),
        Text(1045, "TO", "", 13),
        Number(1047, T::int16, "Sampling rate : ", "50", 10, 1000),
        Number(1048, T::real, "Bandpaas filte : ", "0", 0, 10),
        Number(1049, T::real, "", "10", 1, 500),
        Number(1051, T::real, "Time zone : ", "8", -12, 12),
        Text(1052, "Auto lunch within\r given month", "day=1,31,+=1"),
        Number(1055, T::real, "IIR Filter (fL, fH) : ", "0", 0, 5),
        Number(1056, T::real, "", "0", 0, 100),
        Number(1040, T::real, "CC Rep.Evt : ", "0.95", 0.5, 1),
        Text(1057, "MM DD:", "0101 1231"),
        Number(1033, T::uint32, "", "0"),
        Number(1060, T::uint32, "Range to Run", "0"),
        Number(1061, T::uint32, "", "100"),
        Number(1062, T::real, "Magnitude", "0"),
        Number(1063, T::real, "", "8"),
    };
    return specs;
}

const Field_Spec* Find_Field_Spec(int id)
{
    for (const Field_Spec& f : Dialog_Field_Specs())
        if (f.id == id) return &f;
    return nullptr;
}

std::string Field_Name(int id)
{
    // The edits without a caption of their own, and the two of a pair.
    switch (id) {
    case 1033: return "number of templates";
    case 1048: return "Bandpaas filte (low)";
    case 1049: return "Bandpaas filte (high)";
    case 1055: return "IIR Filter fL";
    case 1056: return "IIR Filter fH";
    case 1060: return "Range to Run (from)";
    case 1061: return "Range to Run (to)";
    case 1062: return "Magnitude (from)";
    case 1063: return "Magnitude (to)";
    default: break;
    }
    const Field_Spec* spec = Find_Field_Spec(id);
    std::string name = spec ? spec->caption : "";
    for (char& c : name)
        if (c == '\r') c = ' ';
    if (name.rfind("<= ", 0) == 0) name.erase(0, 3);
    while (!name.empty() && (name.back() == ' ' || name.back() == ':')) name.pop_back();
    return name;
}

const char* Button_Caption(int id)
{
    switch (id) {
    case 1000: return "Input file...";
    case 1002: return "Run / Lunch";
    case 1004: return "Go";
    case 1015: return "Out Path.. ";
    case 1016: return "Test Run";
    case 1017: return "Full Run..";
    case 1019: return "Templates Path.. ";
    case 1029: return "Clusterize";
    case 1030: return "Run..";
    case 1031: return "Inp file..";
    case 1046: return "Do...";
    case 1053: return "Do...";
    case 1059: return "2 SACex";
    case IDOK_CLOSE: return "Close";
    default: return "";
    }
}

const std::vector<Group_Spec>& Dialog_Groups()
{
    static const std::vector<Group_Spec> groups = {
        {"Waveform cross correlation", {1019, 1018, 1033, 1015, 1012, 1053, 1054}},
        {"Clusterization...",
         {1006, 1007, 1008, 1039, 1040, 1020, 1021, 1022, 1023, 1024, 1028, 1055, 1056, 1060, 1061, 1027, 1062,
          1063, 1016, 1017, 1029}},
        {"Create dt.cc for HypoDD...", {1031, 1032, 1030}},
        {"Matching and location...", {1000, 1001, 1044, 1045, 1052, 1002, 1004, 1059}},
        {"File converting...", {1058, 1046, 1047, 1048, 1049, 1051, 1057}},
    };
    return groups;
}

const std::vector<std::string>& Event_Sacs_Items()
{
    static const std::vector<std::string> items = {
        "1: Check event SACs",
        "2: Cut(-5,55) Filtering (1-10) event SACs",
        "3: 2+Resampling (50 Hz)",
    };
    return items;
}

// One line each: a line break in an item shifts and cuts its label.
const std::vector<std::string>& Convert_Items()
{
    static const std::vector<std::string> items = {
        "0: Seed to SAC",
        "1: Seed to SACex",
        "2:  SAC to SACex",
        "3: DaySeed to HourSAC",
        "4: DaySAC  to HourSAC(UTC)",
        "5: Rename SAC files",
        "6: Rename SAC folder",
        "7: Renaming seed/SACs frm BTM(+8) to UTM",
        "8: Sac to SACs",
        "9: Test somethings",
    };
    return items;
}
