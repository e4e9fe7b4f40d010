// The About box of the main dialog.
#pragma once

#include <QDialog>

class CAboutDlg : public QDialog {
public:
    // Title "About Quorvel", the program's icon, "Quorvel, Version 1.0"
    // and an "OK" button that closes it.
    explicit CAboutDlg(QWidget* parent);
};
