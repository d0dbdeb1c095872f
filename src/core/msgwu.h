// The hidden placement window and small dialogue helpers shared by windows.
#pragma once

#include "core/router.h"

#include <QWidget>

class TWUlvoMsg : public QWidget, public MessageReceiver
{
    Q_OBJECT
public:
    explicit TWUlvoMsg(QWidget *parent = nullptr);
    ~TWUlvoMsg() override;

    void handleMessage(int msg, qintptr wParam, qintptr lParam) override;
    void WMPlacement(qintptr lParam);
};
