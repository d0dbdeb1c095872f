// Helpers shared by the end-to-end tests: the unit's lines without the polls,
// waits with a live event loop, a receiver that records the messages it gets,
// and the program's three windows.
#pragma once

#include "core/router.h"
#include "fakeunit.h"
#include "sessionharness.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TPsuFrontpF;
class Tpsucomf;
class TNgrafF;
class QPixmap;
class QWidget;
class QTemporaryDir;

// The poll query as the session sends it; extras (outputs of a pulse train,
// inputs of interface cards) may follow it on the same line.
inline const QString PollText = QStringLiteral("syst:com:wat?;meas:volt?;meas:curr?;stat:reg:a?;stat:reg:b?");

bool IsPollLine(const QString &line);
// The lines without the polls.
QStringList WithoutPolls(const QStringList &lines);
// The lines the unit received, without the polls.
QStringList UnitCommands(const FakeUnit &unit);
// The lines before the first poll (the set-up).
QStringList UntilFirstPoll(const QStringList &lines);
// The lines after the last poll.
QStringList AfterLastPoll(const QStringList &lines);
// The first poll line, empty when there is none.
QString FirstPoll(const QStringList &lines);

// Processes events (in steps of stepMs) until done() holds or ms have gone;
// returns done()'s last answer.
bool WaitUntil(const std::function<bool()> &done, int ms = 5000, int stepMs = 5);
// Waits until the stand-in's log holds the line (exactly).
bool WaitForLogLine(const CommStandIn &comm, const QString &line, int ms = 10000);

// Stands in for a window and records every message that reaches it. The
// registration puts its handle in a slot (hMain, hComm, ...) when asked and
// takes it away again only while the slot still holds it.
class MessageRecorder : public MessageReceiver
{
public:
    struct Message {
        int msg;
        int code;
        qintptr param;
    };

    void handleMessage(int msg, qintptr wParam, qintptr lParam) override;

    QList<Message> got;
    void clear() { got.clear(); }
    // Codes (wParam) of the messages msg, of all messages when msg is 0.
    QList<int> codes(int msg = 0) const;
    QList<qintptr> params(int msg = 0) const;
    int count(int msg, int code) const;

    ReceiverRegistration registration;
    Handle registerIn(std::atomic<Handle> &slot) { return registration.registerReceiver(this, slot); }
    Handle registerAlone() { return registration.registerReceiver(this); }
    Handle handle() const { return registration.handle(); }
};

// How an end-to-end test asks for the connection.
enum class ConnectBy {
    Command,         // CC_CONNECT sent to the communication window
    ConnectButton,   // a click on the communication window's Connect button
    MainMenu,        // the main window's connect item (needs the main window)
};

// The one way the end-to-end tests connect: puts hostText and the unit's port
// into the communication window, connects as asked, and processes events
// until the session is online and the unit has received at least `polls`
// polls (at most ms). True when it got there.
bool ConnectAndWait(FakeUnit &unit, Tpsucomf *comm, ConnectBy by = ConnectBy::Command, TPsuFrontpF *front = nullptr,
                    int polls = 3, const QString &hostText = QStringLiteral("127.0.0.1"), int ms = 10000);

// Ends the running session, when there is one (CC_DISCONNECT to the
// communication window), and processes events until no session object is
// left (at most ms). True when none is left.
bool EndSessionAndWait(int ms = 10000);

// A file's bytes (empty when it cannot be read), and a file written whole
// (false when it could not be).
QByteArray ReadFileBytes(const QString &path);
bool WriteFileBytes(const QString &path, const QByteArray &bytes);

// The main, communication and graph window, created and wired in the
// program's order; then, as the start-up does, the settings file is loaded
// (from the test process's own home folder: without a file every setting
// takes its default) and the macro buttons are made. Its standard-output
// line is kept in StartupOutput().
void CreateWindows(TPsuFrontpF *&front, Tpsucomf *&comm, TNgrafF *&graph);
QString StartupOutput();
// Answers the next message box with the button (from a timer, while the box
// runs its own loop); the box's text and title land in *text and *title.
void AnswerNextBox(int button, QString *text = nullptr, QString *title = nullptr);
// Deletes them in the reverse order (those that exist, and a discovery window
// the main window opened) and clears the pointers.
void DeleteWindows(TPsuFrontpF *&front, Tpsucomf *&comm, TNgrafF *&graph);

// The values of one poll as the session publishes them (under SessionLock):
// voltage, current (also the filtered one), registers A and B, digital
// inputs and the digital-output pattern.
void PublishPoll(double volt, double amp, int regA = 0, int regB = 0, int dioIn = 0, int dioPattern = 0);
// The filtered current of the published poll alone (after PublishPoll, which
// publishes both currents equal).
void PublishFilteredCurrent(double ampFilt);

// The widget as the screen shows it (after the pending paints): under a real
// X server (QT_QPA_PLATFORM=xcb) the part of its window it covers, taken from
// the screen; otherwise grabbed from the widget.
QPixmap ScreenShot(QWidget *widget);
// Saves the picture as <VARDIX_SCREENSHOT_DIR>/<name> when that variable is
// set; false only when saving failed.
bool SaveScreenShot(const QPixmap &shot, const char *name);

// The p-quantile of the values by nearest rank (0 when there are none).
double Percentile(std::vector<double> values, double p);

// For tests that run the whole program from their own main(): one result
// line ("PASS   : what" or "FAIL!  : what"), returning ok; and a guard that
// ends the process as failed when it has not ended after ms (a hang is a
// failure).
bool CheckLine(bool ok, const char *what);
void FailAfter(int ms, const char *what);
// The start of such a test: only inside a private network namespace, with
// HOME in the given temporary folder. -1: go on; otherwise the exit code
// (0 after the SKIP line outside a namespace, 1 without the folder).
int StartProgramTest(const QTemporaryDir &home);
