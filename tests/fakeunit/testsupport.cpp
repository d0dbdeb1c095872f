#include "testsupport.h"

#include "app/wiring.h"

#include "discovery/discovery_window.h"
#include "link/comm_window.h"
#include "link/session_thread.h"
#include "panel/front_macros.h"
#include "panel/front_settings.h"
#include "panel/front_window.h"
#include "recording/graph_window.h"

#include "ui_PsuFrontpF.h"
#include "ui_psucomf.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

bool IsPollLine(const QString &line)
{
    return line.startsWith(PollText);
}

QStringList WithoutPolls(const QStringList &lines)
{
    QStringList out;
    for (const QString &l : lines)
        if (!IsPollLine(l))
            out << l;
    return out;
}

QStringList UnitCommands(const FakeUnit &unit)
{
    return WithoutPolls(unit.lines());
}

QStringList UntilFirstPoll(const QStringList &lines)
{
    QStringList out;
    for (const QString &l : lines) {
        if (IsPollLine(l))
            break;
        out << l;
    }
    return out;
}

QStringList AfterLastPoll(const QStringList &lines)
{
    qsizetype last = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (IsPollLine(lines.at(i)))
            last = i;
    return lines.mid(last + 1);
}

QString FirstPoll(const QStringList &lines)
{
    for (const QString &l : lines)
        if (IsPollLine(l))
            return l;
    return {};
}

bool WaitUntil(const std::function<bool()> &done, int ms, int stepMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (done())
            return true;
        QTest::qWait(stepMs);
    }
    return false;
}

bool WaitForLogLine(const CommStandIn &comm, const QString &line, int ms)
{
    return WaitUntil([&] { return comm.log.contains(line); }, ms, 10);
}

void MessageRecorder::handleMessage(int msg, qintptr wParam, qintptr lParam)
{
    got.append({msg, int(wParam), lParam});
}

QList<int> MessageRecorder::codes(int msg) const
{
    QList<int> out;
    for (const Message &m : got)
        if (msg == 0 || m.msg == msg)
            out << m.code;
    return out;
}

QList<qintptr> MessageRecorder::params(int msg) const
{
    QList<qintptr> out;
    for (const Message &m : got)
        if (msg == 0 || m.msg == msg)
            out << m.param;
    return out;
}

int MessageRecorder::count(int msg, int code) const
{
    int n = 0;
    for (const Message &m : got)
        n += m.msg == msg && m.code == code;
    return n;
}

bool ConnectAndWait(FakeUnit &unit, Tpsucomf *comm, ConnectBy by, TPsuFrontpF *front, int polls,
                    const QString &hostText, int ms)
{
    comm->SetHostText(hostText);
    comm->SetPortText(QString::number(unit.port()));
    switch (by) {
    case ConnectBy::Command:
        Router::sendComm(CC_CONNECT);
        break;
    case ConnectBy::ConnectButton:
        QTest::mouseClick(comm->ui->connectb, Qt::LeftButton);
        break;
    case ConnectBy::MainMenu:
        if (!front)
            return false;
        front->ui->connectmi->trigger();
        break;
    }
    return WaitUntil([&] { return Unit.SessionOnline && unit.pollCount() >= polls; }, ms);
}

bool EndSessionAndWait(int ms)
{
    if (CommThread)
        Router::sendComm(CC_DISCONNECT);
    return WaitUntil([] { return TClntTcpTh::runningSessions() == 0; }, ms);
}

QByteArray ReadFileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

namespace {
QString startupOutput;
} // namespace

void CreateWindows(TPsuFrontpF *&front, Tpsucomf *&comm, TNgrafF *&graph)
{
    front = new TPsuFrontpF;
    comm = new Tpsucomf;
    graph = new TNgrafF;
    WireWindows(front, comm);
    startupOutput.clear();
    front->Configuration->WriteOut = [](const QString &text) { startupOutput += text; };
    front->Configuration->LoadSettings();
    front->Macros->CreateMacroButtons();
}

QString StartupOutput()
{
    return startupOutput;
}

void AnswerNextBox(int button, QString *text, QString *title)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, button, text, title] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (text)
            *text = box->text();
        if (title)
            *title = box->windowTitle();
        box->button(QMessageBox::StandardButton(button))->click();
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
}

void DeleteWindows(TPsuFrontpF *&front, Tpsucomf *&comm, TNgrafF *&graph)
{
    // A discovery window the main window opened goes first, as at the
    // program's end.
    delete DiscoveryF;
    delete graph;
    graph = nullptr;
    delete comm;
    comm = nullptr;
    delete front;
    front = nullptr;
}
