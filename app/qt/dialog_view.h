// The main dialog's window: shows the model's members in Qt widgets laid
// out in the five group boxes, and hands clicks and timer ticks to the
// model. Every control's object name is "IDC_<control id>" ("IDOK" for
// "Close").
#pragma once

#include <QDialog>
#include <map>

#include "app/dialog_model.h"

class QTimer;

class Quorvel_Dialog_View final : public QDialog, public Dialog_Window, public Dialog_Timers {
public:
    // Builds the window; `runner` does the detections and must outlive it.
    explicit Quorvel_Dialog_View(Job_Runner& runner, Dialog_Commands commands = Quorvel_Commands(),
                                 QWidget* parent = nullptr);
    ~Quorvel_Dialog_View() override;

    CQuorvelDlg& Model() { return model_; }
    // The model's start-up, then a fixed size: call once before showing.
    void Init_Dialog();
    // The control with id `id`; null when there is none.
    QWidget* Control(int id) const;

    // Dialog_Window
    std::string Get_Text(int id) override;
    void Set_Text(int id, const std::string& text) override;
    int Get_Check(int id) override;
    void Set_Check(int id, int state) override;
    void Enable(int id, bool enabled) override;
    void Fill_Combo(int id, const std::vector<std::string>& items, int selected) override;
    int Combo_Selection(int id) override;
    void Message_Box(const std::string& text) override;
    void Focus(int id) override;
    void Repaint() override;
    void Wait_Cursor(bool on) override;
    void Show_About() override;
    void End_Dialog(int result) override;

    // Dialog_Timers
    void Set_Timer(unsigned id, int ms) override;
    void Kill_Timer(unsigned id) override;

    // "Close" and Escape go through the model (validation first for Close).
    void accept() override;
    void reject() override;
    void done(int result) override;

private:
    void Build();
    QWidget* Add(int id, QWidget* w);
    QWidget* Button(int id);
    QWidget* Edit(int id, int chars);
    QWidget* Check(int id);

    CQuorvelDlg model_;
    std::map<int, QWidget*> controls_;
    std::map<unsigned, QTimer*> timers_;
};
