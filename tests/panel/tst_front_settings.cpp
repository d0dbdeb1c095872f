// The settings file in the real windows: what a first start without a file
// gives, what a known file puts into the shared state, the ticks and edits of
// both windows and the computer-side program, what "Save Program
// Configuration" of the communication window writes, and the refusals.
// The file lives in the test process's own home folder.
#include "core/settings_file.h"
#include "core/shared_state.h"
#include "link/comm_window.h"
#include "panel/front_program.h"
#include "panel/front_settings.h"
#include "panel/front_window.h"
#include "program/program_engine.h"
#include "recording/graph_window.h"
#include "testsupport.h"

#include "ui_PsuFrontpF.h"
#include "ui_psucomf.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {

QString settingsPath()
{
    return Folders.ConfigDir + IniFileName;
}

// A file as a user may have it: CR LF line ends, SCPI text with ";" and ",",
// values out of range, a section this program does not know.
const QByteArray KnownFile = "[Device]\r\n"
                             "Address=127.0.0.9\r\n"
                             "Port=9100\r\n"
                             "InitString0=*cls;syst:fro:hig\r\n"
                             "InitString1=syst:beep 1,2\r\n"
                             "ResetOnConnect=0\r\n"
                             "StopSequenceAtDisconnect=0\r\n"
                             "DoDiscoveryAfterShow=1\r\n"
                             "RestartProgramAtEnd=1\r\n"
                             "FastMode=1\r\n"
                             "CurrentFilter=1\r\n"
                             "ConnectAutomatically=1\r\n"
                             "GetWebStatus=1\r\n"
                             "WebPort=8080\r\n"
                             "PUD2Title=0\r\n"
                             "SaveMeasEvery=-1\r\n"
                             "GraphAddEvery=50\r\n"
                             "[Output]\r\n"
                             "OutputCheck=1\r\n"
                             "CheckVOLT=1\r\n"
                             "MeasDelay=3\r\n"
                             "ResMIN=400\r\n"
                             "SetVolt=12345\r\n"
                             "[Program]\r\n"
                             "TaskbarVAW=1\r\n"
                             "OnOutClearStat=1\r\n"
                             "LessDigits=0\r\n"
                             "EnableSearchPSU=0\r\n"
                             "EnableComm=0\r\n"
                             "WideWindow=1\r\n"
                             "DefaultWatt=250500\r\n"
                             "DisplaysFontSize=500\r\n"
                             "MonospaceFont=Liberation Mono\r\n"
                             "[Timing]\r\n"
                             "On001=5\r\nOff001=5\r\nBlink001=1\r\nRuntime001=60\r\nActive001=1\r\n"
                             "[Curve]\r\n"
                             "Duration001=3725\r\nVolt001=1234\r\nAmpe001=500\r\n"
                             "Duration002=20\r\nVolt002=2000\r\nAmpe002=-1000\r\n"
                             "Duration003=30\r\nVolt003=3000\r\nAmpe003=1500\r\n"
                             "Duration009=40\r\n"
                             "[Macro]\r\n"
                             "Caption1=Beep\r\n"
                             "Command1=syst:beep\r\n"
                             "[Vendor]\r\n"
                             "Calibrated=2024-01-02\r\n";

} // namespace

class TestFrontSettings : public QObject
{
    Q_OBJECT

    TPsuFrontpF *front = nullptr;
    Tpsucomf *comm = nullptr;
    TNgrafF *graph = nullptr;

    // A start: fresh shared state, the file as given (none for an empty
    // text), the windows created and the settings loaded.
    void start(const QByteArray &file)
    {
        DeleteWindows(front, comm, graph);
        ResetSharedState();
        QDir(Folders.ConfigDir).removeRecursively();
        if (!file.isEmpty()) {
            QVERIFY(QDir().mkpath(Folders.ConfigDir));
            QVERIFY(WriteFileBytes(settingsPath(), file));
        }
        CreateWindows(front, comm, graph);
    }

private slots:
    void initTestCase() { Router::setExceptionReporter([](const QString &) {}); }
    void cleanupTestCase() { DeleteWindows(front, comm, graph); }

    // A first start: every key takes its default, the folder is made, and
    // the design steps' first one sets 0 V and 0 A.
    void firstStartWithoutFile()
    {
        start(QByteArray());
        QVERIFY(QFileInfo(Folders.ConfigDir).isDir());
        QVERIFY(!QFileInfo::exists(settingsPath()));
        QCOMPARE(comm->HostText(), QString());
        QCOMPARE(comm->PortText(), QStringLiteral("8462"));
        QCOMPARE(Settings.InitString[0], QStringLiteral("syst:fro:hig"));
        QCOMPARE(Settings.InitString[1], QString());
        QVERIFY(Settings.ResetOnConnect);
        QVERIFY(Settings.StopSequenceAtDisconnect);
        QVERIFY(!Settings.SearchOnShow);
        QCOMPARE(Settings.WebPort, QStringLiteral("80"));
        QVERIFY(Settings.Pud2Title);
        QCOMPARE(Settings.SaveMeasEvery.load(), 10);
        QCOMPARE(Session.GraphAddEvery.load(), 20);
        QCOMPARE(Settings.CheckDelay.load(), 200);
        QCOMPARE(Settings.DefaultWatt.load(), -1.0);
        QCOMPARE(Settings.DefNegAmp.load(), 1.0);
        QCOMPARE(Settings.CheckSetAmp.load(), 2.0);
        QVERIFY(Settings.DirForSN);
        QVERIFY(front->ui->ShortDisplayMN->isChecked());
        QVERIFY(!comm->FastModeChecked() && !comm->AutoConnectChecked() && !comm->RestartAtEndChecked());
        QCOMPARE(Settings.MacroCaptions[3], QStringLiteral("Read Identification"));
        QCOMPARE(Settings.MacroCommands[3], QStringLiteral("*idn?"));
        QCOMPARE(Settings.MacroCaptions[1], QString());
        QVERIFY(front->ui->SearchPSuMN->isEnabled() && front->ui->commmn->isEnabled());

        const QString font = SettingsFonts::detectMonospaceFont(QFontDatabase::families());
        QCOMPARE(Settings.MonospaceFont, font);
        QVERIFY2(StartupOutput().startsWith(QStringLiteral("32 Found Monospace Font: ") + font),
                 qPrintable(StartupOutput()));
        QVERIFY(StartupOutput().endsWith(QLatin1Char('\n')));
        QCOMPARE(StartupOutput().count(QLatin1Char('\n')), 1);

        QCOMPARE(front->ui->selprgl->text(), QStringLiteral("Program loaded from Program configuration..."));
        QCOMPARE(front->ui->selprgmn->text(), QStringLiteral("Program loaded from Program configuration..."));
        QVERIFY(!front->StatusText().contains(QStringLiteral("Loaded configuration")));
        // The five design steps stay; the tick applied the first.
        QCOMPARE(front->Program->Engine().stepCount(), 5);
        QCOMPARE(front->ui->curveposmn->text(), QStringLiteral("Active line: 1"));
        QCOMPARE(Wanted.SetpointVolt.load(), 0.0);
        QCOMPARE(Wanted.SetpointAmp.load(), 0.0);
        QVERIFY(!Wanted.ProgramRunning && !Wanted.OutputWanted);
    }

    // A known file reaches the shared state, the ticks and edits of both
    // windows and the program; posted effects (fast mode, wide layout)
    // follow once events run.
    void knownFileLoads()
    {
        start(KnownFile);
        QCOMPARE(front->StatusText(), QStringLiteral(" Loaded configuration: UlvoPSUvex.ini"));
        // [Device]
        QCOMPARE(comm->HostText(), QStringLiteral("127.0.0.9"));
        QCOMPARE(comm->PortText(), QStringLiteral("9100"));
        QCOMPARE(Settings.InitString[0], QStringLiteral("*cls;syst:fro:hig"));
        QCOMPARE(Settings.InitString[1], QStringLiteral("syst:beep 1,2"));
        QVERIFY(!Settings.ResetOnConnect);
        QVERIFY(!Settings.StopSequenceAtDisconnect);
        QVERIFY(Settings.SearchOnShow);
        QVERIFY(comm->RestartAtEndChecked() && comm->FastModeChecked() && comm->AutoConnectChecked()
                && comm->WebStatusChecked());
        QVERIFY(front->ui->cur_filter_mn->isChecked());
        QVERIFY(Session.CurrentFilter);
        QCOMPARE(Settings.WebPort, QStringLiteral("8080"));
        QVERIFY(!Settings.Pud2Title);
        QCOMPARE(Settings.SaveMeasEvery.load(), -1);
        QCOMPARE(Session.GraphAddEvery.load(), 50);
        // [Output]: the measuring delay held within 10 .. 5000 ms.
        QVERIFY(Settings.OutputCheck && Settings.CheckVoltOn && !Settings.CheckResOn);
        QCOMPARE(Settings.CheckDelay.load(), 10);
        QCOMPARE(Settings.ResMin.load(), 0.4);
        QCOMPARE(Settings.CheckSetVolt.load(), 12.345);
        // [Program]
        QVERIFY(front->ui->vatittlemn->isChecked());
        QVERIFY(front->ui->OnOutpuClearStatMN->isChecked());
        QVERIFY(!front->ui->ShortDisplayMN->isChecked());
        QVERIFY(!front->ui->SearchPSuMN->isEnabled());
        QVERIFY(!front->ui->commmn->isEnabled());
        QCOMPARE(Settings.DefaultWatt.load(), 250.5);
        QCOMPARE(front->Configuration->DisplaysFontSize, 500);
        // The font: named in the file, on the displays and the log; the
        // display size lowered until the font fits stata, each size written.
        QCOMPARE(Settings.MonospaceFont, QStringLiteral("Liberation Mono"));
        QCOMPARE(front->ui->statv->font().family(), QStringLiteral("Liberation Mono"));
        QCOMPARE(front->ui->frontstb->label()->font().family(), QStringLiteral("Liberation Mono"));
        QCOMPARE(comm->ui->LogMemo->font().family(), QStringLiteral("Liberation Mono"));
        const int size = front->ui->stata->font().pointSize();
        QVERIFY(size >= 1 && size < 500);
        QVERIFY(QFontInfo(front->ui->stata->font()).pixelSize() + 1 < front->ui->stata->height());
        for (QLabel *l : {front->ui->statv, front->ui->statr, front->ui->statp})
            QCOMPARE(l->font().pointSize(), size);
        const QString out = StartupOutput();
        QVERIFY2(out.startsWith(QStringLiteral("500 Found Monospace Font: Liberation Mono 499 498 ")), qPrintable(out));
        QVERIFY(out.endsWith(QStringLiteral(" ") + QString::number(size) + QStringLiteral("\n")));
        // The program: channels and steps as stored (steps 1 .. 9 in use, 4
        // to 8 without keys), the first step applied exactly.
        const ProgramEngine &engine = front->Program->Engine();
        QCOMPARE(engine.stepCount(), 9);
        QCOMPARE(engine.step(1).Duration, 3725);
        QCOMPARE(engine.step(1).Volt, 1.234);
        QCOMPARE(engine.step(2).Amp, -1.0);
        QCOMPARE(engine.step(5).Duration, -1);
        QCOMPARE(engine.channel(1).OnTime, 5);
        QVERIFY(engine.channel(1).Active);
        QCOMPARE(Wanted.SetpointVolt.load(), 1.234);
        QCOMPARE(Wanted.SetpointAmp.load(), 0.5);
        // [Macro]
        QCOMPARE(Settings.MacroCaptions[1], QStringLiteral("Beep"));
        QCOMPARE(Settings.MacroCommands[1], QStringLiteral("syst:beep"));
        QCOMPARE(Settings.MacroCommands[3], QStringLiteral("*idn?"));

        QTRY_COMPARE(Session.PollInterval.load(), 7);   // CC_FAST_MODE_ON
        QTRY_VERIFY(Windows.WideLayout);                // FE_WIDE_LAYOUT
    }

    // "Save Program Configuration" of the communication window: the live
    // state in the keys' places, unknown keys kept, [Curve] written anew
    // from the records (exact values), the loaded font size.
    void saveThroughTheCommunicationWindow()
    {
        start(KnownFile);
        QTRY_VERIFY(Windows.WideLayout);
        comm->SetHostText(QStringLiteral("127.0.0.5"));
        comm->SetFastModeChecked(false);
        Settings.ResetOnConnect = true;
        Settings.CheckSetAmp = 0.1875;
        Settings.MacroCommands[12] = QStringLiteral("outp 1;;volt 2,5");
        front->Program->Engine().deleteStep(9);
        front->SetStatusText(QString());
        comm->ui->saveccfgmn->trigger();
        QCOMPARE(front->StatusText(), QStringLiteral(" Saved configuration: UlvoPSUvex.ini"));

        const QString text = QString::fromUtf8(ReadFileBytes(settingsPath())).remove(QLatin1Char('\r'));
        const QStringList lines = text.split(QLatin1Char('\n'));
        auto has = [&lines](const char *line) { return lines.contains(QString::fromLatin1(line)); };
        QVERIFY(has("Address=127.0.0.5"));
        QVERIFY(has("Port=9100"));
        QVERIFY(has("InitString0=*cls;syst:fro:hig"));
        QVERIFY(has("ResetOnConnect=1"));
        QVERIFY(has("FastMode=0"));
        QVERIFY(has("RestartProgramAtEnd=1"));
        QVERIFY(has("MeasDelay=10"));
        QVERIFY(has("SetAMP=188"));
        QVERIFY(has("SetVolt=12345"));
        QVERIFY(has("WideWindow=1"));
        QVERIFY(has("DisplaysFontSize=500"));
        QVERIFY(has("MonospaceFont=Liberation Mono"));
        QVERIFY(has("Command12=outp 1;;volt 2,5"));
        QVERIFY(has("Duration001=3725"));
        QVERIFY(has("Volt001=1234"));
        QVERIFY(has("Ampe002=-1000"));
        QVERIFY(has("Duration008=-1"));
        QVERIFY(!text.contains(QStringLiteral("Duration009")));
        QVERIFY(has("On001=5"));
        QVERIFY(has("Active002=0"));
        // The unknown section stays where it was, after [Macro]; [Curve] is
        // erased and written anew at the end.
        QVERIFY(text.contains(QStringLiteral("[Macro]\nCaption1=Beep\n")));
        QVERIFY(text.contains(QStringLiteral("[Vendor]\nCalibrated=2024-01-02\n")));
        QVERIFY(text.indexOf(QStringLiteral("[Macro]")) < text.indexOf(QStringLiteral("[Vendor]")));
        QVERIFY(text.indexOf(QStringLiteral("[Vendor]")) < text.indexOf(QStringLiteral("[Curve]")));
        QVERIFY(text.endsWith(QStringLiteral("Duration008=-1\nVolt008=-1\nAmpe008=-1\n")));
        QVERIFY(text.indexOf(QStringLiteral("[Device]")) < text.indexOf(QStringLiteral("[Output]")));
        QCOMPARE(text.count(QStringLiteral("[Curve]")), 1);

        // Loaded again: the same values; the steps in use end at the last
        // one with a duration (rows 4 .. 8 held no keys).
        start(ReadFileBytes(settingsPath()));
        QCOMPARE(front->Program->Engine().stepCount(), 3);
        QCOMPARE(front->Program->Engine().step(1).Duration, 3725);
        QCOMPARE(Settings.CheckSetAmp.load(), 0.188);
        QCOMPARE(comm->HostText(), QStringLiteral("127.0.0.5"));
    }

    // A curve row without V and A stops the save before the file is touched.
    void incompleteCurveIsNotSaved()
    {
        start(KnownFile);
        const QByteArray before = ReadFileBytes(settingsPath());
        front->ui->appendva->click();
        QCOMPARE(front->Program->Engine().stepCount(), 10);
        QString message;
        AnswerNextBox(QMessageBox::Ok, &message);
        front->SetStatusText(QStringLiteral(" before"));
        comm->ui->saveccfgmn->trigger();
        QVERIFY2(message.contains(QStringLiteral("is not a valid floating point value")), qPrintable(message));
        QCOMPARE(front->StatusText(), QStringLiteral(" before"));
        QCOMPARE(ReadFileBytes(settingsPath()), before);
    }

    // A file that exists but cannot be read: the defaults, a message once
    // the windows run, and no save over it (its other keys would be lost).
    void unreadableFileIsNotOverwritten()
    {
        DeleteWindows(front, comm, graph);
        ResetSharedState();
        QDir(Folders.ConfigDir).removeRecursively();
        QVERIFY(QDir().mkpath(settingsPath()));   // a folder where the file belongs
        CreateWindows(front, comm, graph);
        QCOMPARE(comm->PortText(), QStringLiteral("8462"));
        QVERIFY(Settings.ResetOnConnect);
        QString message;
        AnswerNextBox(QMessageBox::Ok, &message);
        QTRY_VERIFY(!message.isEmpty());
        QVERIFY2(message.startsWith(QStringLiteral("Configuration not loaded")), qPrintable(message));

        message.clear();
        AnswerNextBox(QMessageBox::Ok, &message);
        front->SetStatusText(QStringLiteral(" before"));
        front->Configuration->SaveSettings();
        QVERIFY2(message.startsWith(QStringLiteral("Configuration not saved")), qPrintable(message));
        QCOMPARE(front->StatusText(), QStringLiteral(" before"));
        QVERIFY(QFileInfo(settingsPath()).isDir());
        QVERIFY(QDir().rmdir(settingsPath()));
    }

    // A write that fails is reported, never shown as saved.
    void failedWriteIsReported()
    {
        start(QByteArray());
        Folders.ConfigDir = QStringLiteral("/proc/vardix-no-such-folder/");
        QString message;
        AnswerNextBox(QMessageBox::Ok, &message);
        front->SetStatusText(QStringLiteral(" before"));
        front->Configuration->SaveSettings();
        QVERIFY2(message.startsWith(QStringLiteral("Configuration not saved")), qPrintable(message));
        QCOMPARE(front->StatusText(), QStringLiteral(" before"));
    }
};

QTEST_MAIN(TestFrontSettings)
#include "tst_front_settings.moc"
