/*
 * Helpers for the end-to-end tests. They filter the fake unit's received lines on the poll prefix,
 * wait while keeping the event loop turning, record messages, and create and delete the three
 * windows. CreateWindows and DeleteWindows bracket a test, and ConnectAndWait and
 * EndSessionAndWait bracket a session within it. PublishPoll writes values the way a session does,
 * under the session lock, so window code can be driven without a unit. The rest serve screenshots,
 * percentiles and tests that run from their own main().
 */
#include "testsupport.h"

#include "app/wiring.h"
#include "fake_discovery.h"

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
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

bool IsPollLine(const QString &line)
{
    // A prefix match, because extra queries may follow the poll on the same line.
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

// With no poll in the lines, every line is returned.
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

// With no poll, last stays -1 and mid(0) returns every line. For [a, P, b, P, c], last is 3 and
// the result is [c]; a poll as the final line gives an empty list.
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

// QTest::qWait processes events between checks, so queued messages and socket reads keep moving.
// The check after the loop also makes ms of 0 or less a single immediate check.
bool WaitUntil(const std::function<bool()> &done, int ms, int stepMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (done())
            return true;
        QTest::qWait(stepMs);
    }
    return done();   // what the last wait brought counts too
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

// Host and port text are set first, so whichever way connects reads them. MainMenu without a main
// window returns false before anything is sent.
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
        front->form().connectmi->trigger();
        break;
    }
    return WaitUntil([&] { return Unit.SessionOnline && unit.pollCount() >= polls; }, ms);
}

bool EndSessionAndWait(int ms)
{
    if (CommThread)
        Router::sendComm(CC_DISCONNECT);
    // The wait counts every session object, so a session still shutting down from before also
    // delays the result.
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
}   // namespace

// startupOutput is cleared and WriteOut set before LoadSettings, so only what this start-up writes
// is kept.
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

// A repeating 10 ms timer is used because the box's own loop blocks the caller. Ticks before a box
// appears do nothing; the first tick that finds a modal QMessageBox copies its text and title,
// clicks the button and deletes the timer. The text and title pointers must stay valid until then.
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

// AmpFilt is set equal to amp, so PublishFilteredCurrent can later change the filtered value
// alone.
void PublishPoll(double volt, double amp, int regA, int regB, int dioIn, int dioPattern)
{
    WithSessionLock([&](SessionGuardedRecord &locked) {
        locked.SessionValues.MeasVolt = volt;
        locked.SessionValues.MeasAmp = amp;
        locked.SessionValues.AmpFilt = amp;
        locked.SessionValues.StatRegA = regA;
        locked.SessionValues.StatRegB = regB;
        locked.SessionValues.DioIn = dioIn;
        locked.SessionValues.DioPattern = dioPattern;
    });
}

void PublishFilteredCurrent(double ampFilt)
{
    WithSessionLock([&](SessionGuardedRecord &locked) { locked.SessionValues.AmpFilt = ampFilt; });
}

QPixmap ScreenShot(QWidget *w)
{
    // Processing events and waiting 150 ms lets pending paints reach the screen before the grab.
    QCoreApplication::processEvents();
    QTest::qWait(150);
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QWidget *top = w->window();
        const QPoint at = w->mapTo(top, QPoint(0, 0));
        return top->screen()->grabWindow(top->winId(), at.x(), at.y(), w->width(), w->height());
    }
    return w->grab();
}

bool SaveScreenShot(const QPixmap &shot, const char *name)
{
    const QString dir = QString::fromLocal8Bit(qgetenv("VARDIX_SCREENSHOT_DIR"));
    if (dir.isEmpty())
        return true;
    return shot.save(QDir(dir).filePath(QString::fromLatin1(name)), "PNG");
}

// The index is p·(n−1) rounded half up and capped at n−1. For sorted [1,2,3,4,5], p 0.5 gives 2.5,
// so index 2 and value 3; p 0.9 gives 4.1, so index 4 and value 5; p above 1 gives the largest
// value.
double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const auto i = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

bool CheckLine(bool ok, const char *what)
{
    std::printf("%s : %s\n", ok ? "PASS  " : "FAIL! ", what);
    std::fflush(stdout);
    return ok;
}

// The text is copied because the caller's pointer may not outlive the timer. std::_Exit ends the
// process without running destructors or Qt clean-up, so a hang there cannot hold it.
void FailAfter(int ms, const char *what)
{
    const QByteArray text(what);
    QTimer::singleShot(ms, QCoreApplication::instance(), [text] {
        std::printf("FAIL!  : %s\n", text.constData());
        std::fflush(stdout);
        std::_Exit(1);
    });
}

// HOME is changed only after both checks pass, so a skipped or failed start leaves it as it was.
int StartProgramTest(const QTemporaryDir &home)
{
    if (!OnlyLoopbackNetwork()) {
        std::printf("SKIP   : needs a private network namespace (see README: the test command)\n");
        return 0;
    }
    if (!home.isValid())
        return 1;
    qputenv("HOME", QFile::encodeName(home.path()));
    return -1;
}
