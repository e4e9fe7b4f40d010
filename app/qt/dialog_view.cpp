#include "app/qt/dialog_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/dialog_fields.h"
#include "app/qt/about_dialog.h"

namespace {

// A caption beside an edit: right-aligned so the edits of a column line up.
// A '\r' in a caption breaks its line.
QLabel* Label(const char* caption)
{
    auto* l = new QLabel(QString(caption).replace('\r', '\n'));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QLabel* Caption_Of(int id) { return Label(Find_Field_Spec(id)->caption); }

// Widgets side by side without margins (two edits of one pair of values).
QWidget* Row(std::initializer_list<QWidget*> widgets)
{
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    for (QWidget* x : widgets) h->addWidget(x);
    h->addStretch(1);
    return w;
}

QGroupBox* Group(int index)
{
    auto* g = new QGroupBox(Dialog_Groups()[static_cast<std::size_t>(index)].caption);
    g->setObjectName(QString("group_%1").arg(index));
    return g;
}

}  // namespace

Quorvel_Dialog_View::Quorvel_Dialog_View(Job_Runner& runner, Dialog_Commands commands, QWidget* parent)
    : QDialog(parent), model_(*this, *this, runner, std::move(commands))
{
    setWindowTitle(kDialogTitle);
    setObjectName("IDD_QUORVEL_DIALOG");
    setWindowIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    Build();
}

Quorvel_Dialog_View::~Quorvel_Dialog_View() { model_.OnDestroy(); }

QWidget* Quorvel_Dialog_View::Add(int id, QWidget* w)
{
    w->setObjectName(id == IDOK_CLOSE ? QString("IDOK") : QString("IDC_%1").arg(id));
    controls_[id] = w;
    return w;
}

QWidget* Quorvel_Dialog_View::Button(int id)
{
    auto* b = new QPushButton(Button_Caption(id));
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, id] { model_.On_Command(id); });
    return Add(id, b);
}

QWidget* Quorvel_Dialog_View::Edit(int id, int chars)
{
    auto* e = new QLineEdit;
    if (chars > 0) e->setFixedWidth(e->fontMetrics().horizontalAdvance(QString(chars, '0')) + 14);
    return Add(id, e);
}

QWidget* Quorvel_Dialog_View::Check(int id)
{
    auto* c = new QCheckBox(Find_Field_Spec(id)->caption);
    connect(c, &QCheckBox::clicked, this, [this, id] { model_.On_Command(id); });
    return Add(id, c);
}

QWidget* Quorvel_Dialog_View::Control(int id) const
{
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

void Quorvel_Dialog_View::Build()
{
    const int num = 7;  // characters of a number edit
    for (int id : {1001, 1012, 1018, 1032}) {
        auto* e = static_cast<QLineEdit*>(Edit(id, 0));
        e->setReadOnly(true);
        e->setMinimumWidth(260);
    }

    // "Clusterization...": two columns of captioned numbers, then the
    // ranges, the channels and its three commands.
    QGroupBox* cluster = Group(1);
    auto* cg = new QGridLayout(cluster);
    const std::pair<int, int> pairs[][2] = {
        {{1006, 0}, {1020, 0}}, {{1007, 0}, {1021, 0}}, {{1008, 0}, {1028, 0}},
        {{1039, 0}, {1055, 1056}}, {{1040, 0}, {1060, 1061}}, {{1027, 0}, {1062, 1063}},
    };
    int r = 0;
    for (const auto& row : pairs) {
        for (int side = 0; side < 2; ++side) {
            const auto [first, second] = row[side];
            QWidget* value = second ? Row({Edit(first, num), Edit(second, num)}) : Row({Edit(first, num)});
            cg->addWidget(Caption_Of(first), r, side * 2);
            cg->addWidget(value, r, side * 2 + 1);
        }
        ++r;
    }
    cg->addWidget(Row({Check(1022), Check(1023), Check(1024)}), r++, 1, 1, 3);
    cg->addWidget(Row({Button(1016), Button(1017), Button(1029)}), r, 0, 1, 4, Qt::AlignRight);
    cg->setColumnStretch(1, 1);
    cg->setColumnStretch(3, 1);

    // "Waveform cross correlation": the two folders and the event-file tool
    // on the left, the clustering on the right.
    QGroupBox* wave = Group(0);
    auto* wg = new QGridLayout(wave);
    wg->addWidget(Button(1019), 0, 0);
    wg->addWidget(Row({Control(1018), Edit(1033, 5)}), 0, 1);
    wg->addWidget(Button(1015), 1, 0);
    wg->addWidget(Control(1012), 1, 1);
    wg->addWidget(Button(1053), 2, 0);
    wg->addWidget(Add(1054, new QComboBox), 2, 1);
    wg->setRowStretch(3, 1);
    wg->addWidget(cluster, 0, 2, 4, 1);
    wg->setColumnStretch(1, 1);
    Control(1033)->setEnabled(false);

    // "Matching and location...".
    QGroupBox* match = Group(3);
    auto* mg = new QGridLayout(match);
    mg->addWidget(Button(1000), 0, 0);
    mg->addWidget(Control(1001), 0, 1, 1, 3);
    mg->addWidget(Caption_Of(1044), 1, 0);
    mg->addWidget(Row({Edit(1044, 13), Caption_Of(1045), Edit(1045, 13)}), 1, 1, 1, 3);
    mg->addWidget(Caption_Of(1052), 2, 0);
    auto* hint = new QLabel(kRunRangeHint);
    hint->setFrameShape(QFrame::Box);
    hint->setObjectName("run_range_hint");
    mg->addWidget(Row({Edit(1052, 16), hint}), 2, 1, 1, 3);
    mg->addWidget(Row({Button(1002), Button(1004), Button(1059)}), 3, 0, 1, 4, Qt::AlignRight);
    mg->setColumnStretch(3, 1);

    // "File converting...".
    QGroupBox* convert = Group(4);
    auto* fg = new QGridLayout(convert);
    fg->addWidget(Row({Add(1058, new QComboBox), Button(1046)}), 0, 0, 1, 2);
    fg->addWidget(Caption_Of(1047), 1, 0);
    fg->addWidget(Row({Edit(1047, num)}), 1, 1);
    fg->addWidget(Caption_Of(1048), 2, 0);
    fg->addWidget(Row({Edit(1048, num), Edit(1049, num)}), 2, 1);
    fg->addWidget(Caption_Of(1051), 3, 0);
    fg->addWidget(Row({Edit(1051, num)}), 3, 1);
    fg->addWidget(Caption_Of(1057), 4, 0);
    fg->addWidget(Row({Edit(1057, 10)}), 4, 1);
    fg->setColumnStretch(1, 1);

    // "Create dt.cc for HypoDD...".
    QGroupBox* dt = Group(2);
    auto* dg = new QGridLayout(dt);
    dg->addWidget(Button(1031), 0, 0);
    dg->addWidget(Control(1032), 0, 1);
    dg->addWidget(Button(1030), 0, 2);
    dg->setColumnStretch(1, 1);

    // Outside the groups: Auto close, About, Close and the status.
    auto* close = static_cast<QPushButton*>(Add(IDOK_CLOSE, new QPushButton(Button_Caption(IDOK_CLOSE))));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, [this] { model_.OnOK(); });
    auto* about = new QPushButton(kAboutMenuItem);
    about->setObjectName("about");
    about->setAutoDefault(false);
    connect(about, &QPushButton::clicked, this, [this] { model_.OnSysCommand(kAboutCommand); });
    auto* status = new QPlainTextEdit;
    status->setReadOnly(true);
    status->setFixedHeight(status->fontMetrics().lineSpacing() * 4 + 12);
    Add(1003, status);

    auto* grid = new QGridLayout(this);
    grid->addWidget(wave, 0, 0, 1, 2);
    grid->addWidget(match, 1, 0);
    grid->addWidget(convert, 1, 1);
    grid->addWidget(dt, 2, 0);
    grid->addWidget(Row({Check(1005), about, close}), 2, 1, Qt::AlignRight | Qt::AlignBottom);
    grid->addWidget(status, 3, 0, 1, 2);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
}

void Quorvel_Dialog_View::Init_Dialog()
{
    model_.OnInitDialog();
    adjustSize();
    setFixedSize(sizeHint());
}

std::string Quorvel_Dialog_View::Get_Text(int id)
{
    QWidget* w = Control(id);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->toPlainText().toStdString();
    return {};
}

void Quorvel_Dialog_View::Set_Text(int id, const std::string& text)
{
    QWidget* w = Control(id);
    const QString t = QString::fromStdString(text);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(t);
        e->setCursorPosition(0);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        if (p->toPlainText() != t) p->setPlainText(t);
    }
}

int Quorvel_Dialog_View::Get_Check(int id)
{
    auto* c = qobject_cast<QCheckBox*>(Control(id));
    return c && c->isChecked() ? 1 : 0;
}

void Quorvel_Dialog_View::Set_Check(int id, int state)
{
    if (auto* c = qobject_cast<QCheckBox*>(Control(id))) c->setChecked(state != 0);
}

void Quorvel_Dialog_View::Enable(int id, bool enabled)
{
    if (QWidget* w = Control(id)) w->setEnabled(enabled);
}

void Quorvel_Dialog_View::Fill_Combo(int id, const std::vector<std::string>& items, int selected)
{
    auto* c = qobject_cast<QComboBox*>(Control(id));
    if (!c) return;
    c->clear();
    for (const std::string& item : items) c->addItem(QString::fromStdString(item));
    c->setCurrentIndex(selected);
}

int Quorvel_Dialog_View::Combo_Selection(int id)
{
    auto* c = qobject_cast<QComboBox*>(Control(id));
    return c ? c->currentIndex() : -1;
}

void Quorvel_Dialog_View::Message_Box(const std::string& text)
{
    QMessageBox::warning(this, kDialogTitle, QString::fromStdString(text));
}

void Quorvel_Dialog_View::Focus(int id)
{
    QWidget* w = Control(id);
    if (!w) return;
    w->setFocus();
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
}

void Quorvel_Dialog_View::Repaint() { repaint(); }

void Quorvel_Dialog_View::Wait_Cursor(bool on)
{
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void Quorvel_Dialog_View::Show_About()
{
    CAboutDlg about(this);
    about.exec();
}

void Quorvel_Dialog_View::End_Dialog(int result) { done(result == 1 ? Accepted : Rejected); }

void Quorvel_Dialog_View::Set_Timer(unsigned id, int ms)
{
    QTimer*& t = timers_[id];
    if (!t) {
        t = new QTimer(this);
        connect(t, &QTimer::timeout, this, [this, id] { model_.OnTimer(id); });
    }
    t->start(ms);
}

void Quorvel_Dialog_View::Kill_Timer(unsigned id)
{
    auto it = timers_.find(id);
    if (it != timers_.end()) it->second->stop();
}

void Quorvel_Dialog_View::accept() { model_.OnOK(); }

void Quorvel_Dialog_View::reject() { model_.OnCancel(); }

void Quorvel_Dialog_View::done(int result)
{
    model_.OnDestroy();
    QDialog::done(result);
}
