// The main window: the unit's front panel.
#pragma once

#include "core/router.h"

#include <QMainWindow>

namespace Ui { class TPsuFrontpF; }

class TPsuFrontpF : public QMainWindow, public MessageReceiver
{
    Q_OBJECT
public:
    explicit TPsuFrontpF(QWidget *parent = nullptr);
    ~TPsuFrontpF() override;

    // Components are reached directly, as the rest of the program does.
    Ui::TPsuFrontpF *ui;

    void LoadSettings();
    void CreateMacroButtons();

    void handleMessage(int msg, qintptr wParam, qintptr lParam) override;
    void WMFrontEvent(int code, qintptr lParam);
};
