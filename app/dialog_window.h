// What the dialog model needs from its window and its timers. The Qt view
// implements both; tests use fakes.
#pragma once

#include <string>
#include <vector>

class Dialog_Window {
public:
    virtual ~Dialog_Window() = default;

    // The text of edit `id` as the user left it.
    virtual std::string Get_Text(int id) = 0;
    // Shows `text` in edit `id`.
    virtual void Set_Text(int id, const std::string& text) = 0;
    // The state of check box `id`: 0 or 1.
    virtual int Get_Check(int id) = 0;
    virtual void Set_Check(int id, int state) = 0;
    // Enables or disables control `id`.
    virtual void Enable(int id, bool enabled) = 0;
    // Replaces the items of combo `id` and selects item `selected`.
    virtual void Fill_Combo(int id, const std::vector<std::string>& items, int selected) = 0;
    // The selected item of combo `id`; -1 when none.
    virtual int Combo_Selection(int id) = 0;

    // A validation message, shown modally; returns when the user closed it.
    virtual void Message_Box(const std::string& text) = 0;
    // Moves the keyboard focus to control `id` (and selects its text).
    virtual void Focus(int id) = 0;
    // Repaints the window at once, also in the middle of a long command.
    virtual void Repaint() = 0;
    // Shows or takes back the wait cursor.
    virtual void Wait_Cursor(bool on) = 0;
    // Shows the About box modally.
    virtual void Show_About() = 0;
    // Ends the modal dialog with `result` (1 OK, 2 Cancel).
    virtual void End_Dialog(int result) = 0;
};

class Dialog_Timers {
public:
    virtual ~Dialog_Timers() = default;
    // Arms timer `id` to fire after `ms` milliseconds (and every `ms` until
    // killed); the window then calls CQuorvelDlg::OnTimer(id).
    virtual void Set_Timer(unsigned id, int ms) = 0;
    // Disarms timer `id`; nothing when it is not armed.
    virtual void Kill_Timer(unsigned id) = 0;
};
