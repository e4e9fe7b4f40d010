// The main dialog's real window, offscreen: its controls sit in their group
// boxes with their captions, typing and clicking reach the model, a bad
// value is refused with the validation message, a command-line run fires
// its timer and closes the window. Leaves a screenshot in the build folder.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <fstream>

#include "app/dialog_fields.h"
#include "app/qt/dialog_view.h"
#include "app/qt/qt_chooser.h"

namespace {

struct Recording_Runner final : Job_Runner {
    std::vector<std::string> runs;
    Run_Status Run(const std::string& inp, const char* from, const char* to) override
    {
        runs.push_back(inp + ";" + (from ? from : "(null)") + ";" + (to ? to : "(null)") + ";");
        return Run_Status::completed;
    }
    int Run_Template_On_File(const std::string&, const std::string&, const std::string&, std::string* m) override
    {
        *m = "not expected here";
        return 0;
    }
};

struct Recording_Launcher final : Launcher {
    std::vector<std::string> arguments;
    bool Launch(const std::string& argument, std::string*) override
    {
        arguments.push_back(argument);
        return true;
    }
};

QLineEdit* Edit(Quorvel_Dialog_View& v, int id) { return qobject_cast<QLineEdit*>(v.Control(id)); }

void Type(Quorvel_Dialog_View& v, int id, const QString& text)
{
    QLineEdit* e = Edit(v, id);
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}

// Clicks `button`, answering the message box it opens; returns its text.
QString Click_Expecting_Message(QWidget* button)
{
    QString text;
    QTimer::singleShot(0, [&text] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            box->accept();
        }
    });
    QTest::mouseClick(button, Qt::LeftButton);
    return text;
}

}  // namespace

class Dialog_Window_Smoke : public QObject {
    Q_OBJECT

private slots:
    void Controls_In_Their_Groups_With_Their_Captions()
    {
        Recording_Runner runner;
        Quorvel_Dialog_View view(runner);
        view.Init_Dialog();
        QCOMPARE(view.windowTitle(), QString("Quorvel"));
        for (const Field_Spec& f : Dialog_Field_Specs()) {
            QVERIFY2(view.Control(f.id), qPrintable(QString::number(f.id)));
            QCOMPARE(view.Control(f.id)->objectName(), QString("IDC_%1").arg(f.id));
            if (!*f.caption) continue;
            bool found = false;
            const QString caption = QString(f.caption).replace('\r', '\n');
            for (QLabel* l : view.findChildren<QLabel*>()) found = found || l->text() == caption;
            for (QCheckBox* c : view.findChildren<QCheckBox*>()) found = found || c->text() == caption;
            QVERIFY2(found, f.caption);
        }
        const QList<QGroupBox*> boxes = view.findChildren<QGroupBox*>();
        for (const Group_Spec& g : Dialog_Groups()) {
            QGroupBox* box = nullptr;
            for (QGroupBox* b : boxes)
                if (b->title() == g.caption) box = b;
            QVERIFY2(box, g.caption);
            for (int id : g.controls) {
                QWidget* w = view.Control(id);
                QVERIFY2(w && box->isAncestorOf(w), qPrintable(QString("%1 in %2").arg(id).arg(g.caption)));
                if (auto* b = qobject_cast<QPushButton*>(w)) QCOMPARE(b->text(), QString(Button_Caption(id)));
            }
        }
        QVERIFY(!view.Control(1001)->isEnabled());
        QVERIFY(!view.Control(1033)->isEnabled());
        QCOMPARE(qobject_cast<QComboBox*>(view.Control(1058))->count(), 10);
        QCOMPARE(qobject_cast<QComboBox*>(view.Control(1054))->currentText(), QString("1: Check event SACs"));
        QCOMPARE(view.findChild<QLabel*>("run_range_hint")->text(),
                 QString("day=##,##,+=# OR num=####,####,+=### (ReScan)"));
        // The choosers' filters in the file dialog's form.
        QCOMPARE(Qt_File_Filter("(*.inp)|*.inp||"), QString("(*.inp) (*.inp)"));
        QCOMPARE(Qt_File_Filter("Data|*.sacs;*.sac|All|*.*||"), QString("Data (*.sacs *.sac);;All (*.*)"));
    }

    void Typing_Clicking_Validation_And_Screenshot()
    {
        Recording_Runner runner;
        Quorvel_Dialog_View view(runner);
        view.Init_Dialog();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        Type(view, 1039, "0.7");
        Type(view, 1044, "2019 03 01 00");
        // "Do..." with its last item reads the controls and runs no tool (no chooser opens).
        qobject_cast<QComboBox*>(view.Control(1058))->setCurrentIndex(9);
        QTest::mouseClick(view.Control(1046), Qt::LeftButton);
        QCOMPARE(view.Model().m_fCCDetect, 0.7f);
        QCOMPARE(view.Model().m_strFrom, std::string("2019 03 01 00"));
        view.Model().ShowStatus("Ready.");
        auto* status = qobject_cast<QPlainTextEdit*>(view.Control(1003));
        QCOMPARE(status->toPlainText(), QString("Ready."));

        QVERIFY(view.grab().save(QUORVEL_SCREENSHOT));

        Type(view, 1039, "0.05");
        QCOMPARE(Click_Expecting_Message(view.Control(IDOK_CLOSE)), QString("Enter a number between 0.1 and 1."));
        QVERIFY(view.isVisible());
        QCOMPARE(view.focusWidget(), view.Control(1039));

        Type(view, 1039, "0.5");
        QTest::mouseClick(view.Control(IDOK_CLOSE), Qt::LeftButton);
        QVERIFY(!view.isVisible());
        QCOMPARE(view.result(), int(QDialog::Accepted));
        QVERIFY(runner.runs.empty());
    }

    // "Run / Lunch" and "Go" clicked before the timer start no other run.
    void Command_Line_Run_Fires_Its_Timer_And_Closes()
    {
        Recording_Runner runner;
        auto launcher = std::make_shared<Recording_Launcher>();
        Quorvel_Dialog_View view(runner,
                                 Quorvel_Commands(launcher, [](int) {}, [](const std::string&, std::string*) {
                                     return true;
                                 }));
        // A file the buttons could start runs of.
        QTemporaryDir dir;
        const std::string inp = dir.filePath("p.inp").toStdString();
        std::ofstream(inp) << "path_templ= t/\n";
        view.Model().m_strMatchLocInp = inp;
        view.Model().m_strFrom = "2019 01 01 00";  // as the dialog writes hours
        view.Model().m_strTo = "2019 01 02 00";
        view.Model().m_bAutoClose = 1;
        view.Init_Dialog();
        QVERIFY(!view.Control(1044)->isEnabled());
        QTimer::singleShot(0, &view, [&view] {
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            Edit(view, 1052)->setText("day=1,2,+=1");
            QTest::mouseClick(view.Control(1002), Qt::LeftButton);
            QTest::mouseClick(view.Control(1004), Qt::LeftButton);
        });
        QTimer::singleShot(60000, &view, [&view] { view.done(QDialog::Rejected); });  // never hang
        QCOMPARE(view.exec(), int(QDialog::Accepted));
        QCOMPARE(runner.runs, std::vector<std::string>{inp + ";2019 01 01 00;2019 01 02 00;"});
        QCOMPARE(launcher->arguments, std::vector<std::string>{});
    }
};

QTEST_MAIN(Dialog_Window_Smoke)
#include "dialog_window_smoke.moc"
