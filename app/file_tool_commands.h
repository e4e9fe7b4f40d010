// The two "Do..." buttons: the file-converting tool chosen in combo 1058 and
// the event-file job chosen in combo 1054, each asking for its folders and
// showing the tool's status followed by its messages.
#pragma once

#include "app/dialog_model.h"

// "Do..." (1046): runs the tool of combo 1058's selection (0..8) on the
// folders chosen; a cancelled chooser or no selection runs nothing and
// leaves the status as it was. Item 9 asks for nothing and shows the date
// conversion check (CMatchLoc::TestDateConversion).
void Do_Convert(CQuorvelDlg& d);

// "Do..." (1053): Check_Event_Sacs on m_strTemplPath with the job of combo
// 1054; the jobs that write ask for the output folder first (cancel: nothing
// runs; the template folder itself is refused with a status). Without a
// template folder the status says so and nothing runs.
void Do_Event_Sacs(CQuorvelDlg& d);
