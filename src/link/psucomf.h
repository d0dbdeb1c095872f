// The communication window: connection, raw SCPI console, log, session modes.
#pragma once

#include "core/router.h"

#include <QMainWindow>

namespace Ui { class Tpsucomf; }

class Tpsucomf : public QMainWindow, public MessageReceiver
{
    Q_OBJECT
public:
    explicit Tpsucomf(QWidget *parent = nullptr);
    ~Tpsucomf() override;

    Ui::Tpsucomf *ui;

    void handleMessage(int msg, qintptr wParam, qintptr lParam) override;
    void WMCommCommand(int code, qintptr lParam);
};
