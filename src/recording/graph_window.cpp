#include "recording/graph_window.h"

#include "ui_NgrafF.h"

TNgrafF *NgrafF = nullptr;

TNgrafF::TNgrafF(QWidget *parent) : QWidget(parent), ui(new Ui::TNgrafF)
{
    ui->setupUi(this);
    NgrafF = this;
    m_registration.registerReceiver(this, hGraph);
}

TNgrafF::~TNgrafF()
{
    m_registration.release();
    NgrafF = nullptr;
    delete ui;
}

void TNgrafF::handleMessage(int msg, qintptr wParam, qintptr lParam)
{
    if (msg == WM_GRAPH)
        WMGraph(static_cast<int>(wParam), lParam);
}

void TNgrafF::WMGraph(int code, qintptr lParam)
{
    Q_UNUSED(code);
    Q_UNUSED(lParam);
}
