// quorvel: the main dialog, or with the argument
//   quorvel "<parameter file>;<start hour>;<end hour>;"
// an unattended detection run that closes itself (hours as YYYYMMDDHH or
// "YYYY MM DD HH", empty for the parameter file's range).
#include "app/qt/quorvel_app.h"

int main(int argc, char** argv)
{
    CQuorvelApp theApp;
    return theApp.InitInstance(argc, argv);
}
