/*
 * A main window that registers itself with Router on construction, keeping the handle in hComm,
 * and unregisters in the destructor. It points psucomf at itself for that lifetime. handleMessage
 * passes only WM_COMM_COMMAND on to WMCommCommand, which ignores its arguments.
 */
#include "link/psucomf.h"

#include "ui_psucomf.h"

Tpsucomf::Tpsucomf(QWidget *parent) : QMainWindow(parent), ui(new Ui::Tpsucomf)
{
    ui->setupUi(this);
    psucomf = this;
    hComm = Router::registerReceiver(this);
}

Tpsucomf::~Tpsucomf()
{
    Router::unregisterReceiver(hComm);
    hComm = 0;
    psucomf = nullptr;
    delete ui;
}

void Tpsucomf::handleMessage(int msg, qintptr wParam, qintptr lParam)
{
    if (msg == WM_COMM_COMMAND)
        WMCommCommand(static_cast<int>(wParam), lParam);
}

void Tpsucomf::WMCommCommand(int code, qintptr lParam)
{
    Q_UNUSED(code);
    Q_UNUSED(lParam);
}
