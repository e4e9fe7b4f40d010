// quorvel_dialog: the main dialog of quorvel, which starts it where the
// dialog can be seen; with the run argument the dialog runs that detection
// on its own and closes.
#include "app/qt/quorvel_app.h"
#include "platform/standard_streams.h"

int main(int argc, char** argv)
{
    platform::Open_Closed_Standard_Streams();
    CQuorvelApp theApp;
    return theApp.InitInstance(argc, argv);
}
