// The graph window.
#pragma once

#include "core/router.h"

#include <QWidget>

namespace Ui { class TNgrafF; }
class TNgrafF;

// The program's graph window (nullptr while there is none).
extern TNgrafF *NgrafF;

class TNgrafF : public QWidget, public MessageReceiver
{
    Q_OBJECT
public:
    explicit TNgrafF(QWidget *parent = nullptr);
    ~TNgrafF() override;

    Ui::TNgrafF *ui;

    void handleMessage(int msg, qintptr wParam, qintptr lParam) override;
    void WMGraph(int code, qintptr lParam);

private:
    ReceiverRegistration m_registration;
};
