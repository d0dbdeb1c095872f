/*
 * Sets up the main window from its form, publishes it through PsuFrontpF and registers it with the
 * router, and the destructor undoes each of these. Incoming messages reach handleMessage, which
 * passes only WM_FRONT_EVENT on to WMFrontEvent.
 */
#include "panel/frontp.h"

#include "ui_PsuFrontpF.h"

TPsuFrontpF::TPsuFrontpF(QWidget *parent) : QMainWindow(parent), ui(new Ui::TPsuFrontpF)
{
    ui->setupUi(this);
    PsuFrontpF = this;
    hMain = Router::registerReceiver(this);
}

TPsuFrontpF::~TPsuFrontpF()
{
    Router::unregisterReceiver(hMain);
    hMain = 0;
    PsuFrontpF = nullptr;
    delete ui;
}

void TPsuFrontpF::LoadSettings()
{
}

void TPsuFrontpF::CreateMacroButtons()
{
}

void TPsuFrontpF::handleMessage(int msg, qintptr wParam, qintptr lParam)
{
    if (msg == WM_FRONT_EVENT)
        WMFrontEvent(static_cast<int>(wParam), lParam);
}

void TPsuFrontpF::WMFrontEvent(int code, qintptr lParam)
{
    Q_UNUSED(code);
    Q_UNUSED(lParam);
}
