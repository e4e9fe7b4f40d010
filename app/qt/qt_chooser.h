// The choosers of the window system: folder and file dialogs and yes/no
// questions, installed as the process's platform::Chooser.
#pragma once

#include <QWidget>

#include "platform/chooser.h"

class Qt_Chooser final : public platform::Chooser {
public:
    // Dialogs open over `parent` (may be null).
    explicit Qt_Chooser(QWidget* parent) : parent_(parent) {}
    platform::Choice Choose_Folder(const std::string& title) override;
    platform::Choice Choose_File(const std::string& title, const std::string& filter) override;
    bool Ask_Yes_No(const std::string& question) override;

private:
    QWidget* parent_;
};

// The file-dialog filter of a "description|pattern|...||" list:
// "(*.inp)|*.inp||" gives "(*.inp) (*.inp)"; several pairs are joined by
// ";;" and patterns separated by ';' become blank-separated.
QString Qt_File_Filter(const std::string& filter);
