// A fake power supply on 127.0.0.1 that speaks the controller's SCPI
// dialogue: identification, capabilities, watchdog, polling, stored
// programs, clock and the end sequence. It runs on its own thread, records
// every line it receives and can misbehave on demand.
//
//   FakeUnit unit(FakeUnit::preset("cp"));
//   unit.start();                 // listens on 127.0.0.1, port()
//   ...
//   unit.lines();                 // every line received, in order
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

struct FakeUnitConfig {
    // Identity
    QString idn = QStringLiteral("DUVAV DIDIVUZARIZ,MDL15-100,1234,P0201");
    QString pud = QStringLiteral("Bench 1 B:yellow");
    QString warning = QStringLiteral("0");
    // Cards: the reply of "system:interface:type all?" (fields joined by ";")
    QString interfaces = QStringLiteral("NONE;NONE;NONE;NONE");
    QString msState = QStringLiteral("MASTER");
    QString msUnits = QStringLiteral("1");
    QString msId = QStringLiteral("0");
    QString msError = QStringLiteral("0");
    // Maxima (texts, so that a test can make them anything)
    QString maxVolt = QStringLiteral("15.000");
    QString maxAmp = QStringLiteral("100.000");
    QString maxPow = QStringLiteral("1500.000");
    QString negPowMax = QStringLiteral("-1500.000");
    QString negAmpMax = QStringLiteral("-100.000");
    // Limits ("value,ON" / "value,OFF")
    QString limVol = QStringLiteral("15.300,OFF");
    QString limCur = QStringLiteral("102.000,OFF");
    QString limCurNeg = QStringLiteral("-102.000,OFF");
    QString limPow = QStringLiteral("1530.000,OFF");
    QString limPowNeg = QStringLiteral("-1530.000,OFF");
    // Sink options: 1 present, 2 enable, 4 rsd, 8 interlock, 16 output
    int sink = 0;
    // Stored programs
    QString catalog = QStringLiteral("Charge;Discharge");
    QString selName = QStringLiteral("Charge");   // "prog:sel:nam <name>" of a listed name sets it
    QString ranName;                              // the program the last "prog:sel:sta run" started
    QString seqState = QStringLiteral("STOP");    // STOP, PAUSE, RUN
    int seqStep = -1;                             // >= 0: answered as "STATE,step"
    // Measured values and registers (texts)
    QString volt = QStringLiteral("12.345");
    QString amp = QStringLiteral("1.500");
    QString regA = QStringLiteral("0");
    QString regB = QStringLiteral("0");
    QString dioIn = QStringLiteral("5");
    QString icoIn = QStringLiteral("3");
    QString uinp = QStringLiteral("7");
    // Clock
    QString date = QStringLiteral("2026,1,2");
    QString time = QStringLiteral("3,4,5");

    // Misbehaviour
    bool silent = false;        // accept and read, never answer
    int garbagePolls = 0;       // the next n poll replies are garbage
    int closeAfterLines = -1;   // >= 0: close the connection on line n+1 of a connection (unanswered)
    int closeAfterPolls = -1;   // >= 0: close the connection on poll n+1 (unanswered)
    int stallAfterPolls = -1;   // >= 0: stop answering from poll n+1 on
    int stallMs = 0;            // with stallAfterPolls: answer again after this long (0 = never)
    int splitReplies = 0;       // the next n replies are written in two parts
    int splitGapMs = 20;        // pause between the two parts
    int replyDelayMs = 0;       // delay of every reply
    QString lateReplyTo;        // a line that starts with this text is answered late:
    int lateReplyMs = 0;        //   after this long (the unit reads nothing meanwhile); < 0: never
    QString twiceReplyTo;       // a line that starts with this text is answered twice,
    int twiceGapMs = 100;       //   the second time after this pause
    bool stopReading = false;   // keep the connection open but read nothing more (a hung unit)
};

class FakeUnit
{
public:
    // Presets: "plain", "cp", "psc", "p150", "p300", "wrong" (another maker),
    // "silent", "slave".
    static FakeUnitConfig preset(const QString &model);

    explicit FakeUnit(FakeUnitConfig cfg = FakeUnitConfig());
    ~FakeUnit();
    FakeUnit(const FakeUnit &) = delete;
    FakeUnit &operator=(const FakeUnit &) = delete;

    // Listens on 127.0.0.1:port (0 = any free port); false when it cannot.
    bool start(int port = 0);
    void stop();
    int port() const { return port_; }

    // Every line received, without its LF, in order (all connections).
    QStringList lines() const;
    // Arrival time (steady clock, microseconds) of each line: the kernel's
    // stamp of the segment that ended it, taken while the sender's write
    // runs, so a late reading thread does not move it.
    std::vector<std::int64_t> lineTimesUs() const;
    void clearLines();
    int connections() const { return connections_.load(); }
    bool clientConnected() const { return clientFd_.load() >= 0; }
    int pollCount() const { return polls_.load(); }
    bool watchdogExpired() const { return watchdogExpired_.load(); }
    bool outputOn() const { return output_.load(); }
    // CPU time used so far by the unit's own thread (microseconds).
    std::int64_t cpuTimeUs();

    // Change the configuration while running (under the unit's lock).
    template <class F>
    void modify(F f)
    {
        std::lock_guard<std::mutex> l(lock_);
        f(cfg_);
    }
    FakeUnitConfig config() const
    {
        std::lock_guard<std::mutex> l(lock_);
        return cfg_;
    }
    // Close the current connection now.
    void dropClient();
    // Queue an entry for the error queue ("-113,Undefined header").
    void pushError(const QString &e);

    // The reply of the unit to one received line (empty: no reply). Public
    // so that the dialogue can be tested without a socket.
    QString answerLine(const QString &line);

private:
    void serve();
    QString answerOne(const QString &cmd, bool &isQuery);
    void handleClient(int fd);

    mutable std::mutex lock_;
    FakeUnitConfig cfg_;
    QStringList lines_;
    std::vector<std::int64_t> times_;
    std::vector<QString> errors_;
    bool remote_ = false;
    bool watchdogArmed_ = false;
    int watchdogMs_ = 0;
    std::int64_t lastCommandMs_ = 0;
    std::atomic<bool> output_{false};
    std::atomic<bool> watchdogExpired_{false};
    std::atomic<int> polls_{0};
    std::atomic<int> connections_{0};
    std::int64_t stallUntilMs_ = -1;

    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    std::atomic<int> clientFd_{-1};
    std::atomic<bool> stop_{false};
    std::atomic<bool> dropRequested_{false};
    int port_ = 0;
    std::thread thread_;
};
