// Small pieces the dialog's command handlers share.
#pragma once

#include "app/dialog_model.h"
#include "app/dialog_window.h"

// Shows the wait cursor while a command works.
class Wait_Cursor {
public:
    explicit Wait_Cursor(Dialog_Window& w) : window_(w) { window_.Wait_Cursor(true); }
    ~Wait_Cursor() { window_.Wait_Cursor(false); }
    Wait_Cursor(const Wait_Cursor&) = delete;
    Wait_Cursor& operator=(const Wait_Cursor&) = delete;

private:
    Dialog_Window& window_;
};

// True when the template folder is chosen; otherwise shows why not (the
// working folder is no stand-in for it) and returns false.
inline bool Have_Template_Folder(CQuorvelDlg& d)
{
    if (!d.m_strTemplPath.empty()) return true;
    d.ShowStatus("No template path: choose it with \"Templates Path.. \" first.");
    return false;
}
