// A chooser that gives prepared answers and records what it was asked, for
// tests of code that asks the user for folders, files or yes/no.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/chooser.h"

class Scripted_Chooser final : public platform::Chooser {
public:
    // Installs itself as the process's chooser until destroyed.
    Scripted_Chooser() : previous_(platform::Set_Current_Chooser(this)) {}
    ~Scripted_Chooser() override { platform::Set_Current_Chooser(previous_); }
    Scripted_Chooser(const Scripted_Chooser&) = delete;
    Scripted_Chooser& operator=(const Scripted_Chooser&) = delete;

    // Next answers, in order; an empty queue cancels (choices) or says no.
    void Pick(const std::string& path) { choices_.push_back({platform::Choice::Outcome::path, path}); }
    void Pick_Without_Path() { choices_.push_back({platform::Choice::Outcome::no_path, "Network"}); }
    void Cancel() { choices_.push_back({}); }
    void Answer(bool yes) { answers_.push_back(yes); }

    // Every question asked: "folder: <title>", "file: <title> <filter>",
    // "ask: <question>".
    const std::vector<std::string>& Asked() const { return asked_; }

    platform::Choice Choose_Folder(const std::string& title) override
    {
        asked_.push_back("folder: " + title);
        return Next_Choice();
    }
    platform::Choice Choose_File(const std::string& title, const std::string& filter) override
    {
        asked_.push_back("file: " + title + " " + filter);
        return Next_Choice();
    }
    bool Ask_Yes_No(const std::string& question) override
    {
        asked_.push_back("ask: " + question);
        if (answers_.empty()) return false;
        bool yes = answers_.front();
        answers_.pop_front();
        return yes;
    }

private:
    platform::Choice Next_Choice()
    {
        if (choices_.empty()) return {};
        platform::Choice c = choices_.front();
        choices_.pop_front();
        return c;
    }

    platform::Chooser* previous_;
    std::deque<platform::Choice> choices_;
    std::deque<bool> answers_;
    std::vector<std::string> asked_;
};
