// Every button of the dialog that asks for a folder or a file, cancelled:
// no field changes, nothing starts, opens or is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>

#include "app/dialog_fields.h"
#include "app/dialog_model.h"
#include "app/posix_launcher.h"
#include "tests/app/dialog_fakes.h"
#include "tests/support/temp_dir.h"

namespace {

// What the dialog holds: every member bound to a field, and each field's
// control.
struct Held {
    std::tuple<std::string, std::string, std::string, std::string, std::string, std::string, std::string,
               std::string, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>
        members;
    std::map<int, std::string> controls;
};

Held Hold(const CQuorvelDlg& d, Fake_Window& w)
{
    Held h;
    h.members = {d.m_strMatchLocInp, d.m_strStatus, d.m_strOutPath, d.m_strTemplPath, d.m_strCC2DtInp,
                 d.m_strFrom,        d.m_strTo,     d.m_strRunRange, d.m_nNumTemplates, d.m_nMaxEvents,
                 d.m_nRangeFrom,     d.m_nRangeTo};
    for (const Field_Spec& f : Dialog_Field_Specs())
        h.controls[f.id] = f.type == Field_Type::check ? std::to_string(w.checks[f.id]) : w.texts[f.id];
    return h;
}

std::size_t Entries(const std::string& folder)
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

TEST(DialogCancelledChoice, ChangesNoFieldOfAnyFolderOrFileButton)
{
    struct Button {
        int id;
        int item;            // combo selection of a "Do..." button, -1 for none
        bool parameter_file;  // a parameter file set: buttons that ask for one then ask for the next file
        const char* first_question;
    };
    const Button buttons[] = {
        {1000, -1, true, "Select the MatchLoc*.inp file."},
        {1002, -1, false, "Select the MatchLoc.inp file."},
        {1015, -1, true, "Select the output path for detected event"},
        {1016, -1, true, "Select the 1st SACs file."},
        {1019, -1, true, "Select the path of template files"},
        {1029, -1, true, "Select the CC_templates.txt file."},
        {1031, -1, true, "Select the cc_2_dt.inp file."},
        {1046, 0, true, "Select the 1st SEED file."},
        {1046, 1, true, "Select the 1st SEED file."},
        {1046, 2, true, "Select the year path of SAC files"},
        {1046, 3, true, "Select the 1st SEED file."},
        {1046, 4, true, "Select the year path of SAC files"},
        {1046, 5, true, "Select the year path of SAC files"},
        {1046, 6, true, "Select the year path of SAC files"},
        {1046, 7, true, "Folder of seed/SACs files for renaming"},
        {1046, 8, true, "Folder of SAC files"},
        {1053, 1, true, "Specify output folder"},
        {1053, 2, true, "Specify output folder"},
        {1059, -1, false, "Select the MatchLoc.inp file."},
        {1059, -1, true, "Select template SACex file"},
    };
    Temp_Dir dir;
    const std::string templ = dir.Path() + "templ/", out = dir.Path() + "out/";
    std::filesystem::create_directories(templ);
    std::filesystem::create_directories(out);
    std::ofstream(templ + "2019_01_01_00_00_00000.sacs") << "an event";
    const std::string inp = dir.Path() + "MatchLoc.inp";
    std::ofstream(inp) << "path_templ= " << templ << "\n";

    for (const Button& b : buttons) {
        SCOPED_TRACE(std::to_string(b.id) + " item " + std::to_string(b.item));
        Fake_Window window;
        Fake_Timers timers;
        Fake_Runner runner;
        Fake_Chooser chooser;  // no answers: every question is cancelled
        platform::Chooser* previous = platform::Set_Current_Chooser(&chooser);
        auto launcher = std::make_shared<Posix_Launcher>(QUORVEL_LAUNCH_STUB);
        std::vector<std::string> opened;
        CQuorvelDlg dlg(window, timers, runner,
                        Quorvel_Commands(launcher, [](int) {}, [&](const std::string& path, std::string*) {
                            opened.push_back(path);
                            return true;
                        }));
        dlg.OnInitDialog();
        dlg.m_strMatchLocInp = b.parameter_file ? inp : "";
        // Every folder and file set, the other fields off their defaults.
        dlg.m_strOutPath = out;
        dlg.m_strTemplPath = templ;
        dlg.m_strCC2DtInp = dir.Path() + "cc_2_dt.inp";
        dlg.m_strFrom = "2019 01 05 00";
        dlg.m_strTo = "2019 01 06 00";
        dlg.m_strRunRange = "day=5,7,+=1";
        dlg.m_nNumTemplates = 1;
        dlg.m_nMaxEvents = 1;
        dlg.m_nRangeFrom = 1;
        dlg.m_nRangeTo = 1;
        dlg.m_fTimeShift = 0.5f;
        dlg.m_fMagMin = 1.5f;
        dlg.m_strStatus = "before";
        dlg.DoDataExchange(false);
        if (b.item >= 0) window.selection[b.id == IDC_DO_CONVERT ? IDC_CONVERT_LIST : IDC_EVENT_SACS_LIST] = b.item;
        const Held before = Hold(dlg, window);

        ASSERT_TRUE(dlg.On_Command(b.id));
        ASSERT_FALSE(chooser.titles.empty());
        EXPECT_EQ(chooser.titles[0], b.first_question);
        EXPECT_EQ(chooser.titles.size(), 1u);  // nothing asked past the cancel
        const Held after = Hold(dlg, window);
        EXPECT_EQ(after.members, before.members);
        EXPECT_EQ(after.controls, before.controls);
        EXPECT_EQ(dlg.m_strOutPath, out);
        EXPECT_EQ(dlg.m_strCC2DtInp, dir.Path() + "cc_2_dt.inp");
        EXPECT_TRUE(window.messages.empty());
        EXPECT_TRUE(opened.empty());
        EXPECT_TRUE(launcher->Children().empty());
        EXPECT_TRUE(runner.runs.empty() && runner.scans.empty());
        EXPECT_EQ(timers.armed.count(1), 0u);  // no run of the dialog's own
        EXPECT_EQ(Entries(templ), 1u);
        EXPECT_EQ(Entries(out), 0u);
        platform::Set_Current_Chooser(previous);
    }
}

}  // namespace
