// A program host for the tests: plain shared state, and a log of what the
// engine sends and switches, in order.
#pragma once

#include "program/program_engine.h"
#include "program/program_text.h"

#include <QStringList>
#include <functional>

// RecordingHost implements ProgramHost with public fields that tests set before a call and read
// after it. Calls that send or switch something append a text entry to log in call order, while
// display calls only keep their last value.
class RecordingHost : public ProgramHost
{
public:
    // runSeconds returns this unchanged and only resetClock writes it (to 0); setClock logs the
    // value but leaves the clock alone, so tests move it themselves.
    std::int64_t clock = 0;
    bool running = false;
    bool done = false;
    std::int32_t dio = 0;
    std::int32_t blink = 0;
    bool outputWanted = false;
    bool outputToggle = false;
    bool check = false;
    bool restartEnd = false;
    // Returned by askSetPosition, which also counts each call in questions.
    bool answer = true;
    double volt = 1.0, amp = 0.1, negAmp = 0.0;
    QString activeLine, caption, restTime, totalTime;
    int selectedRow = 0;
    std::int32_t shownOutputs = 0;
    int logFiles = 0;
    int questions = 0;
    QStringList log;
    // Called after the send entry is logged, so a test can run the engine again from inside
    // sendSetpoints.
    std::function<void()> onSend;   // runs inside sendSetpoints (a nested event loop, say)

    std::int64_t runSeconds() const override { return clock; }
    bool programRunning() const override { return running; }
    void setProgramRunning(bool r) override { running = r; }
    void setProgramDone(bool d) override { done = d; }
    std::int32_t dioOutWanted() const override { return dio; }
    void setDioOutWanted(std::int32_t p) override { dio = p; }
    void setBlinkMask(std::int32_t m) override { blink = m; }
    void setOutputWanted(bool on) override { outputWanted = on; }
    bool outputCheck() const override { return check; }
    bool restartAtEnd() const override { return restartEnd; }
    void setSetpointVolt(double v) override { volt = v; }
    void setSetpointAmp(double a) override { amp = a; }
    void setSetpointNegAmp(double a) override { negAmp = a; }

    void sendSetpoints(bool slow) override
    {
        // An empty first argument drops the " slow" part: volt 1.0 and amp 0.1 give "send 1.00V
        // 0.10A", or "send slow 1.00V 0.10A" when slow is true.
        log << QStringLiteral("send%1 %2V %3A")
                   .arg(slow ? QStringLiteral(" slow") : QString(), ProgramText::twoDecimals(volt),
                        ProgramText::twoDecimals(amp));
        if (onSend)
            onSend();
    }
    void sendNegSetpoints() override
    {
        // The sink line pairs volt with negAmp, not amp.
        log << QStringLiteral("sink %1V %2A").arg(ProgramText::twoDecimals(volt), ProgramText::twoDecimals(negAmp));
    }
    void sendOutputCheck() override { log << QStringLiteral("output check"); }
    void resendAfterDelay() override { log << QStringLiteral("resend"); }
    void resetClock() override
    {
        log << QStringLiteral("clock reset");
        clock = 0;
    }
    void setClock(std::int32_t s) override { log << QStringLiteral("clock set %1").arg(s); }
    void setOutputToggle(bool on) override
    {
        // Only a change is logged, so two "on" calls in a row leave one entry; the field is set
        // either way.
        if (on != outputToggle)
            log << (on ? QStringLiteral("output on") : QStringLiteral("output off"));
        outputToggle = on;
    }
    void startNewLogFile() override { ++logFiles; }
    void showDigitalOutputs(std::int32_t p) override { shownOutputs = p; }
    void showActiveLine(int step) override { activeLine = ProgramText::activeLineText(step); }
    void selectCurveRow(int step) override { selectedRow = step; }
    void showStepCaption(const QString &t) override { caption = t; }
    void showRestTime(const QString &t) override { restTime = t; }
    void showTotalTime(const QString &t) override { totalTime = t; }
    bool askSetPosition() override
    {
        ++questions;
        return answer;
    }

    // Returns the entries and clears them, so each check sees only what happened since the
    // previous take.
    QStringList takeLog()
    {
        QStringList out = log;
        log.clear();
        return out;
    }
};

// Only Duration, Volt and Amp are set; every other CurveStep field keeps its default.
inline CurveStep makeStep(std::int32_t duration, double volt, double amp)
{
    CurveStep s;
    s.Duration = duration;
    s.Volt = volt;
    s.Amp = amp;
    return s;
}
