// The main dialog's controls: the exchanged fields in exchange order with
// their captions, defaults and ranges, and the captions of its buttons,
// group boxes and combo lists. The model and the window are both built
// from these tables, so a caption lives in one place.
#pragma once

#include <string>
#include <vector>

enum class Field_Type {
    text,      // std::string
    check,     // int, 0 or 1
    real,      // float
    int16,     // std::int16_t
    uint32,    // std::uint32_t
};

struct Field_Spec {
    int id;                   // control id
    Field_Type type;
    const char* caption;      // label beside the control ("" when it has none)
    const char* initial;      // the default as the control shows it
    bool ranged;              // min/max apply
    double min, max;          // range of a number field when `ranged`
    int max_chars;            // longest text of a text field, 0 for no limit
};

// The exchanged fields in exchange order: the status field 1003 and the
// parameter path 1001 included.
const std::vector<Field_Spec>& Dialog_Field_Specs();

// The field with control id `id`; null when the id is no exchanged field.
const Field_Spec* Find_Field_Spec(int id);

// The name of field `id` in a validation message: its caption without the
// colon and blanks that end it ("Time before P"), and for the edits of a
// pair or without a caption what they hold ("IIR Filter fH").
std::string Field_Name(int id);

// Control ids of the buttons, combos and static texts.
enum Dialog_Control : int {
    IDC_INPUT_FILE = 1000,
    IDC_MATCHLOC_INP = 1001,
    IDC_RUN_LAUNCH = 1002,
    IDC_STATUS = 1003,
    IDC_GO = 1004,
    IDC_AUTO_CLOSE = 1005,
    IDC_OUT_PATH_EDIT = 1012,
    IDC_OUT_PATH = 1015,
    IDC_TEST_RUN = 1016,
    IDC_FULL_RUN = 1017,
    IDC_TEMPL_PATH_EDIT = 1018,
    IDC_TEMPLATES_PATH = 1019,
    IDC_MAX_EVENTS = 1027,
    IDC_CLUSTERIZE = 1029,
    IDC_RUN_DT_CC = 1030,
    IDC_INP_FILE_DT_CC = 1031,
    IDC_CC2DT_INP = 1032,
    IDC_NUM_TEMPLATES = 1033,
    IDC_FROM = 1044,
    IDC_TO = 1045,
    IDC_DO_CONVERT = 1046,
    IDC_RUN_RANGE = 1052,
    IDC_DO_EVENT_SACS = 1053,
    IDC_EVENT_SACS_LIST = 1054,
    IDC_CONVERT_LIST = 1058,
    IDC_2SACEX = 1059,
    IDOK_CLOSE = 1,
};

// Button captions, verbatim; "" for an id that is no button.
const char* Button_Caption(int id);

// The group boxes of the window: caption and the control ids inside it
// (buttons, edits and combos, in reading order).
struct Group_Spec {
    const char* caption;
    std::vector<int> controls;
};
const std::vector<Group_Spec>& Dialog_Groups();

// The bordered hint of the launcher's range field.
inline constexpr const char* kRunRangeHint = "day=##,##,+=# OR num=####,####,+=### (ReScan)";
inline constexpr const char* kDialogTitle = "Quorvel";
inline constexpr const char* kAboutTitle = "About Quorvel";
inline constexpr const char* kAboutText = "Quorvel, Version 1.0";
inline constexpr const char* kAboutMenuItem = "&About Quorvel...";
inline constexpr unsigned kAboutCommand = 0x10;

// Items of the event-file combo 1054 and the conversion combo 1058; an
// item's index is what its "Do..." command dispatches on.
const std::vector<std::string>& Event_Sacs_Items();
const std::vector<std::string>& Convert_Items();
