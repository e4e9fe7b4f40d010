// Fakes for driving the dialog model without a window.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "app/dialog_window.h"
#include "app/job_runner.h"
#include "platform/chooser.h"

struct Fake_Window final : Dialog_Window {
    std::map<int, std::string> texts;
    std::map<int, int> checks;
    std::map<int, bool> enabled;
    std::map<int, std::vector<std::string>> combos;
    std::map<int, int> selection;
    std::vector<std::string> messages;
    int focus = 0;
    int end_result = 0;
    int abouts = 0;
    int repaints = 0;
    int wait_depth = 0;

    std::string Get_Text(int id) override { return texts[id]; }
    void Set_Text(int id, const std::string& text) override { texts[id] = text; }
    int Get_Check(int id) override { return checks[id]; }
    void Set_Check(int id, int state) override { checks[id] = state; }
    void Enable(int id, bool on) override { enabled[id] = on; }
    void Fill_Combo(int id, const std::vector<std::string>& items, int selected) override
    {
        combos[id] = items;
        selection[id] = selected;
    }
    int Combo_Selection(int id) override { return selection.count(id) ? selection[id] : -1; }
    void Message_Box(const std::string& text) override { messages.push_back(text); }
    void Focus(int id) override { focus = id; }
    void Repaint() override { ++repaints; }
    void Wait_Cursor(bool on) override { wait_depth += on ? 1 : -1; }
    void Show_About() override { ++abouts; }
    void End_Dialog(int result) override { end_result = result; }
};

struct Fake_Timers final : Dialog_Timers {
    std::map<unsigned, int> armed;  // id -> period
    void Set_Timer(unsigned id, int ms) override { armed[id] = ms; }
    void Kill_Timer(unsigned id) override { armed.erase(id); }
};

struct Fake_Runner final : Job_Runner {
    struct Call {
        std::string inp;
        bool from_null, to_null;
        std::string from, to;
    };
    std::vector<Call> runs;
    std::vector<std::vector<std::string>> scans;  // inp, target, template
    int result = 1;  // of Run_Template_On_File
    Run_Status status = Run_Status::completed;
    std::string reason;  // Last_Reason
    std::string scan_message = "ended; log /out/ML.log";

    Run_Status Run(const std::string& inp, const char* from, const char* to) override
    {
        runs.push_back({inp, from == nullptr, to == nullptr, from ? from : "", to ? to : ""});
        return status;
    }
    std::string Last_Reason() const override { return reason; }
    int Run_Template_On_File(const std::string& inp, const std::string& target, const std::string& templ,
                             std::string* message) override
    {
        scans.push_back({inp, target, templ});
        *message = scan_message;
        return result;
    }
};

// Answers the choosers from a queue ("" = cancel) and records their titles.
struct Fake_Chooser final : platform::Chooser {
    std::deque<std::string> answers;
    std::vector<std::string> titles;

    platform::Choice Next(const std::string& title)
    {
        titles.push_back(title);
        platform::Choice c;
        if (answers.empty()) return c;
        c.path = answers.front();
        answers.pop_front();
        if (!c.path.empty()) c.outcome = platform::Choice::Outcome::path;
        return c;
    }
    platform::Choice Choose_Folder(const std::string& title) override { return Next(title); }
    platform::Choice Choose_File(const std::string& title, const std::string&) override { return Next(title); }
    bool Ask_Yes_No(const std::string&) override { return true; }
};
