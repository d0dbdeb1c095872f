// The end of the program by a signal: a desktop session that ends,
// `systemctl stop`, `kill` or a closed terminal ends a program with SIGTERM,
// SIGHUP or SIGINT. The program takes each of them as the end of the desktop
// session, on the GUI thread.
//
// The handler only writes the signal's number into a pipe (the self-pipe);
// the event loop reads the pipe through a socket notifier and hands the
// first signal to the program's end. A signal that comes while the end runs
// is noted on the standard error and otherwise ignored, so that nothing
// cuts the end short. A signal the program was started with ignored (nohup)
// stays ignored.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

class EndSignals : public QObject
{
    Q_OBJECT
public:
    // Installs the handlers once per process (the pipe and the handlers stay
    // for the rest of the process; later calls do nothing). Call it early:
    // a signal that comes before the event loop runs waits in the pipe.
    static bool InstallHandlers();

    // Reads the pipe on the GUI thread; the first signal runs end(signo).
    explicit EndSignals(std::function<void(int)> end, QObject *parent = nullptr);
    ~EndSignals() override;

    // The program's end has begun by other means: from now on a signal is
    // only noted.
    void SetEnding() { m_ending = true; }
    bool Ending() const { return m_ending; }
    // The first signal taken (0 while none came), and how many came after it.
    int FirstSignal() const { return m_first; }
    int SignalsIgnored() const { return m_ignored; }

    // "SIGTERM", "SIGHUP", "SIGINT" or the number.
    static QString SignalName(int signo);

private:
    void readPipe();

    std::function<void(int)> m_end;
    QSocketNotifier *m_notifier = nullptr;
    bool m_ending = false;
    int m_first = 0;
    int m_ignored = 0;
};
