#include "app/qt/qt_chooser.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

namespace {

platform::Choice Chosen(const QString& path)
{
    platform::Choice c;
    if (path.isEmpty()) return c;
    c.outcome = platform::Choice::Outcome::path;
    c.path = path.toStdString();
    return c;
}

}  // namespace

QString Qt_File_Filter(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty()) break;
        QString pattern = parts[i + 1];
        pattern.replace(';', ' ');
        filters << parts[i] + " (" + pattern + ")";
    }
    return filters.join(";;");
}

platform::Choice Qt_Chooser::Choose_Folder(const std::string& title)
{
    return Chosen(QFileDialog::getExistingDirectory(parent_, QString::fromStdString(title)));
}

platform::Choice Qt_Chooser::Choose_File(const std::string& title, const std::string& filter)
{
    return Chosen(
        QFileDialog::getOpenFileName(parent_, QString::fromStdString(title), QString(), Qt_File_Filter(filter)));
}

bool Qt_Chooser::Ask_Yes_No(const std::string& question)
{
    return QMessageBox::question(parent_, "Quorvel", QString::fromStdString(question),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}
