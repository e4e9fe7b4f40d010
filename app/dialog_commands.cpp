// Where the dialog's commands meet the code that does their work: wiring a
// command is one line here.
#include "app/dialog_model.h"

Dialog_Commands Quorvel_Commands()
{
    Dialog_Commands c;
    return c;
}
