// The live front panel in the real main window: poll values drive the
// displays, and the manual controls send the right codes with the right
// set-points. The communication window is stood in for by a recorder here;
// the end-to-end tests check the bytes on the wire.
#include "core/delay.h"
#include "core/router.h"
#include "core/shared_state.h"
#include "core/text_formats.h"
#include "core/toolkit.h"
#include "panel/front_capabilities.h"
#include "panel/front_displays.h"
#include "panel/front_manual.h"
#include "panel/front_recording.h"
#include "panel/front_window.h"
#include "testsupport.h"

#include "ui_PsuFrontpF.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include <limits>

namespace {

// One recorded command: the code carried in wParam, with the wanted set-points and output flag as
// they stood when the message reached the spy.
struct Sent {
    int code;
    double volt, amp, pow, negAmp, negPow;
    bool output;
};

// Stands in for the communication window and records each code with the
// set-points a composer would read at that moment.
struct CommSpy : MessageReceiver {
    // Every recorded command, oldest first; tests clear it just before the step whose commands
    // they compare.
    QList<Sent> sent;
    // Only WM_COMM_COMMAND is recorded; any other message, and the last argument, are ignored.
    void handleMessage(int msg, qintptr wParam, qintptr) override
    {
        // The wanted values are read at delivery, so a test sees the set-points that a send at
        // that moment would carry.
        if (msg == WM_COMM_COMMAND)
            sent.append({int(wParam), Wanted.SetpointVolt, Wanted.SetpointAmp, Wanted.SetpointPow,
                         Wanted.SetpointNegAmp, Wanted.SetpointNegPow, Wanted.OutputWanted});
    }
    // The codes alone, in order, so a test can compare them with a QList<int> literal.
    QList<int> codes() const
    {
        QList<int> c;
        for (const Sent &s : sent)
            c << s.code;
        return c;
    }
};

// Packs a QColor as red in the low byte, green in the middle byte and blue in the high byte, the
// $BBGGRR layout of the Colour values the panels use, so 0x0000FF is red and 0x00FFFF is yellow.
Colour ColourOf(const QColor &c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// The text colour of a widget, taken from its palette's WindowText role and packed as $BBGGRR.
Colour FontOf(QWidget *w)
{
    return ColourOf(w->palette().color(QPalette::WindowText));
}

// Publishes one poll result and sets the session watchdog to 4. The expected status line in the
// displays test shows that 4, and it sits next to the value passed with FE_MEASUREMENT.
void Publish(double volt, double amp, int regA, int regB = 0, int dioIn = 0)
{
    PublishPoll(volt, amp, regA, regB, dioIn);
    // Written under the session lock, like the other session values the tests set.
    WithSessionLock([](SessionGuardedRecord &locked) { locked.SessionValues.WatchdogLeft = 4; });
}

}   // namespace

// Drives one real main window per case and reads its widgets and the shared Unit, Wanted, Settings
// and Windows records. The sends go to a CommSpy that stands in for the communication window.
class TestFrontAreas : public QObject
{
    Q_OBJECT

    TPsuFrontpF *front = nullptr;
    // Registered once for the whole run, and cleared by the cases themselves.
    CommSpy spy;
    // The router handle of the spy, kept so that cleanupTestCase can unregister it.
    Handle spyHandle = 0;

    // Fits the window to a standard unit: a -CP- model when cp is set, with sink maxima that are
    // the negatives of the source maxima, or a plain one with sink maxima of zero. Both kinds get
    // a digital card in slot 1 and an isolated card in slot 2. It then runs one poll with the
    // output off, drains the queued events and clears the spy, so each test sees only the commands
    // of its own steps.
    void unit(bool cp, double maxVolt = 60, double maxAmp = 10, double maxPow = 600)
    {
        Unit.IsCpModel = cp;
        Unit.IsPscEth = false;
        Unit.IsP150P300 = false;
        Unit.IsSlave = false;
        Unit.MaxVolt = maxVolt;
        Unit.MaxAmp = maxAmp;
        Unit.MaxPow = maxPow;
        // The sink maxima are negative on a -CP- model and zero on a plain one.
        Unit.NegAmpMax = cp ? -maxAmp : 0;
        Unit.NegPowMax = cp ? -maxPow : 0;
        // The sink state differs between the two kinds: 4 on -CP-, 1 on plain.
        Unit.SinkState = cp ? 4 : 1;
        // The default power and sink set-points are zeroed so that fitting starts from the unit's
        // own maxima.
        Settings.DefaultWatt = 0;
        Settings.DefNegAmp = 0;
        Settings.DefNegWatt = 0;
        Unit.DigioSlot = 1;
        Unit.IsoSlot = 2;
        Unit.SessionOnline = true;
        // Fitting reads all the Unit fields set above, so it must come after them.
        front->Capabilities->ApplyDeviceCapabilities();
        Publish(0, 0, 0);
        front->WMFrontEvent(FE_POLL_DONE, 0);   // the first poll: output state known
        QCoreApplication::processEvents();      // the sink set-point countdown
        // Further rounds of events, so that posted sends from the countdown have arrived before
        // the spy is cleared.
        for (int i = 0; i < 8; ++i)
            QCoreApplication::processEvents();
        // Everything that fitting and the first poll sent is dropped here.
        spy.sent.clear();
    }

    // Types a whole value into an edit and confirms it with Return. The modifiers select the kind
    // of confirmation: Shift+Return is the direct send that the slow-change tests use.
    void enter(QLineEdit *e, const QString &text, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        e->setFocus();
        e->setText(text);
        // Return is where the typed text gets parsed and sent; setText alone triggers nothing.
        QTest::keyClick(e, Qt::Key_Return, mods);
    }

private slots:
    // Runs once, before any case.
    void initTestCase()
    {
        // The spy takes the place of the communication window: its handle becomes hComm, so every
        // command the window posts lands in spy.sent.
        spyHandle = Router::registerReceiver(&spy);
        hComm = spyHandle;
        // No graph window receives messages in these tests.
        hGraph = 0;
    }

    // Runs once after all cases; hComm is cleared before the spy leaves the router.
    void cleanupTestCase()
    {
        hComm = 0;
        Router::unregisterReceiver(spyHandle);
    }

    // Every case starts from the program's start values with a new window.
    void init()
    {
        // Shared records go back to their start values before the window is built, because the
        // window reads them while it is constructed.
        ResetSharedState();
        front = new TPsuFrontpF;
        front->show();
        // The window must be exposed before the tests click, type or grab pixels.
        QVERIFY(QTest::qWaitForWindowExposed(front));
        // The flag is expected to be set by the time the window has been shown.
        QVERIFY(Windows->MainShown);
        QCoreApplication::processEvents();
        // Anything sent while the window was being built is dropped, so cases start from an empty
        // record.
        spy.sent.clear();
    }

    void cleanup()
    {
        delete front;
        front = nullptr;
    }

    // ---------------------------------------------------------------------
    void displays_data()
    {
        // One row per kind of poll. The expected texts and colours are listed in widget order, as
        // the two column comments below name them.
        QTest::addColumn<double>("volt");
        QTest::addColumn<double>("amp");
        QTest::addColumn<int>("regA");
        QTest::addColumn<int>("regB");
        QTest::addColumn<int>("devErr");
        QTest::addColumn<bool>("less");
        QTest::addColumn<QStringList>("texts");    // statv stata statp statr statuslabel seqstl
        QTest::addColumn<QList<int>>("colours");   // statv stata statp statr font, volted base, seqstl font

        // df is the colour expected for a display or a bar when no status bit marks it.
        const int df = 0xFF0080;
        // 12.345 V × 1.5 A = 18.5175 W, shown as 18.52; 12.345 / 1.5 = 8.23 Ω. Register bit 0x0001
        // makes the volt edit's base yellow.
        QTest::newRow("cv, output on") << 12.345 << 1.5 << 0x2001 << 0 << 0 << true
                                       << QStringList{"12.35V", "1.50A", " 18.52W", "8.23Ω", "", "■"}
                                       << QList<int>{df, df, df, df, 0x00FFFF, 0x808080};
        // With the short display unticked, all four displays use FormatEng instead of two fixed
        // decimals. Bit 0x0002 marks the current, so the volt edit stays black.
        QTest::newRow("cc, more digits") << 12.345 << 1.5 << 0x2002 << 0 << 0 << false
                                         << QStringList{FormatEng(12.345) + "V",
                                                        FormatEng(1.5) + "A",
                                                        FormatEng(12.345 * 1.5) + "W",
                                                        FormatEng(8.23) + "Ω",
                                                        "",
                                                        "■"}
                                         << QList<int>{df, df, df, df, 0x000000, 0x808080};
        // 0x38 sets the three red bits, so the V, A and W fonts are red. 0xC0C0 sets 0x40, 0x80,
        // 0x4000 and 0x8000, which together spell " DCF 1 Lock 32" in the status label.
        QTest::newRow("red displays, words") << 5.0 << 1.0 << (0x2000 | 0x38 | 0xC0C0) << 0 << 0 << true
                                             << QStringList{"5.00V", "1.00A", "  5.00W", "5.00Ω", " DCF 1 Lock 32", "■"}
                                             << QList<int>{0x0000FF, 0x0000FF, 0x0000FF, df, 0x000000, 0x808080};
        // 0x1100 is RSD (0x1000) plus OverTemp (0x0100), and the resistance display shows " RSD",
        // so RSD takes its place over OverTemp. Register B 0x08 turns the sequence mark into a
        // green "►".
        QTest::newRow("overtemp and rsd")
            << 5.0 << 1.0 << 0x1100 << 0x08 << 0 << true << QStringList{"5.00V", "1.00A", "  5.00W", " RSD", "", "►"}
            << QList<int>{df, df, df, 0x0000FF, 0x000000, 0x008000};
        // PS Over both fills the fault display and adds " 5" to the status label. Register B 0x18
        // gives a red "»".
        QTest::newRow("ps over") << 5.0 << 1.0 << 0x200 << 0x18 << 0 << true
                                 << QStringList{"5.00V", "1.00A", "  5.00W", "PS Over", " 5", "»"}
                                 << QList<int>{df, df, df, 0x0000FF, 0x000000, 0x0000FF};
        // A device error of -222 replaces the OverTemp text with "Limit! " and paints that display
        // yellow instead of red.
        QTest::newRow("limit error wins")
            << 5.0 << 1.0 << 0x1100 << 0 << -222 << true << QStringList{"5.00V", "1.00A", "  5.00W", "Limit! ", "", "■"}
            << QList<int>{df, df, df, 0x00FFFF, 0x000000, 0x808080};
        // Any other device error is shown as ERR followed by its number.
        QTest::newRow("other error") << 5.0 << 1.0 << 0x2000 << 0 << -113 << true
                                     << QStringList{"5.00V", "1.00A", "  5.00W", "ERR-113", "", "■"}
                                     << QList<int>{df, df, df, 0x00FFFF, 0x000000, 0x808080};
        // 59 V × 70 A = 4130 W, shown as 4.13kW; 59 / 70 ≈ 0.843 Ω, shown as 0.84. The displays
        // test raises MaxAmp to 100 for this row.
        QTest::newRow("kW") << 59.0 << 70.0 << 0x2000 << 0 << 0 << true
                            << QStringList{"59.00V", "70.0A", "  4.13kW", "0.84Ω", "", "■"}
                            << QList<int>{df, df, df, df, 0x000000, 0x808080};
    }

    // The poll under test comes second, so each row starts from an earlier poll in which the
    // output was on.
    void displays()
    {
        QFETCH(double, volt);
        QFETCH(double, amp);
        QFETCH(int, regA);
        QFETCH(int, regB);
        QFETCH(int, devErr);
        QFETCH(bool, less);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, colours);
        Unit.MaxVolt = 60;
        // Only the kW row needs a current range of 100 A, because it reports 70 A.
        Unit.MaxAmp = volt == 59.0 ? 100 : 10;
        Unit.MaxPow = 3000;
        auto *ui = &front->form();
        // The focus is moved off the set-point edits, so no edit is being typed in while the poll
        // updates the displays.
        ui->output->setFocus();
        // Ticked: two fixed decimals. Unticked: the FormatEng texts of the "cc, more digits" row.
        ui->ShortDisplayMN->setChecked(less);
        // The output was on before this poll (the indicator shows a change).
        Publish(volt, amp, 0x2000, 0);
        // The first measurement, with the output on.
        front->WMFrontEvent(FE_MEASUREMENT, 92);
        // Clearing the statistics after the first measurement makes the second one the only point
        // counted. That is the StatCount of 1 at the end; the clear's own code is dropped just
        // after.
        front->Displays->clearstatmnClick();
        spy.sent.clear();
        // Set before the poll under test, so this poll is the one that shows the error.
        Unit.DeviceError = devErr;
        Publish(volt, amp, regA, regB);
        front->WMFrontEvent(FE_MEASUREMENT, 92);
        // Read in the same order as the texts column: statv, stata, statp, statr, statuslabel,
        // seqstl.
        QCOMPARE((QStringList{ui->statv->text(), ui->stata->text(), ui->statp->text(), ui->statr->text(),
                              ui->statuslabel->text(), ui->seqstl->text()}),
                 texts);
        QCOMPARE((QList<int>{FontOf(ui->statv), FontOf(ui->stata), FontOf(ui->statp), FontOf(ui->statr),
                             ColourOf(ui->volted->palette().color(QPalette::Base)), FontOf(ui->seqstl)}),
                 colours);
        // Both registers are shown in upper-case hex, followed by the watchdog value 4 from
        // Publish and the 92 passed with the event.
        QCOMPARE(ui->psustatusl->text(), QString::number(regA, 16).toUpper() + " " + QString::number(regB, 16).toUpper()
                                             + " HEX;     4   92  0.00 ms ");
        const bool on = regA & 0x2000;
        // Green only while register A has 0x2000. A poll without it after an on-poll gives the
        // default colour and the lower-case "&output" caption.
        QCOMPARE(ui->outpan->colour(), on ? 0x00FF00 : clDefault);
        QCOMPARE(ui->outindpan->colour(), ui->outpan->colour());
        QCOMPARE(ui->OutputMN->text(), on ? QString("&OUTPUT !") : QString("&output"));
        // One point: only the second poll, which came after the clear.
        QCOMPARE(Stats->StatCount, 1);
    }

    // One bit of register A at a time: each reaches its own widgets and no
    // other display (a wrong bit for one display's red shows here).
    void statusBitsReachTheirWidgets_data()
    {
        QTest::addColumn<int>("regA");
        QTest::addColumn<QString>("yellow");   // bar and edit of V A W
        QTest::addColumn<QString>("red");      // fonts of statv stata statp
        QTest::addColumn<QString>("status");   // statuslabel
        QTest::addColumn<QString>("fault");    // statr in red, empty: no fault text
        // Each string holds one flag per widget, in the order V A W. For example, "100" means only
        // the voltage bar and edit are yellow.
        QTest::newRow("0x0001 CV") << 0x0001 << "100"
                                   << "000"
                                   << ""
                                   << "";
        QTest::newRow("0x0002 CC") << 0x0002 << "010"
                                   << "000"
                                   << ""
                                   << "";
        QTest::newRow("0x0004 CP") << 0x0004 << "001"
                                   << "000"
                                   << ""
                                   << "";
        QTest::newRow("0x0008 voltage red") << 0x0008 << "000"
                                            << "100"
                                            << ""
                                            << "";
        QTest::newRow("0x0010 current red") << 0x0010 << "000"
                                            << "010"
                                            << ""
                                            << "";
        QTest::newRow("0x0020 power red") << 0x0020 << "000"
                                          << "001"
                                          << ""
                                          << "";
        QTest::newRow("0x0040 DCF") << 0x0040 << "000"
                                    << "000"
                                    << " DCF"
                                    << "";
        QTest::newRow("0x0080 1") << 0x0080 << "000"
                                  << "000"
                                  << " 1"
                                  << "";
        QTest::newRow("0x0100 OverTemp") << 0x0100 << "000"
                                         << "000"
                                         << ""
                                         << "OverTemp";
        // PS Over is the one bit that fills both the status label (" 5") and the fault display.
        QTest::newRow("0x0200 PS Over") << 0x0200 << "000"
                                        << "000"
                                        << " 5"
                                        << "PS Over";
        QTest::newRow("0x0400 AC Fail") << 0x0400 << "000"
                                        << "000"
                                        << ""
                                        << "AC Fail";
        QTest::newRow("0x0800 Int.Lock") << 0x0800 << "000"
                                         << "000"
                                         << ""
                                         << "Int.Lock";
        QTest::newRow("0x1000 RSD") << 0x1000 << "000"
                                    << "000"
                                    << ""
                                    << " RSD";
        // The output bit alone changes none of these displays; only the output frame and caption
        // follow it.
        QTest::newRow("0x2000 output") << 0x2000 << "000"
                                       << "000"
                                       << ""
                                       << "";
        QTest::newRow("0x4000 Lock") << 0x4000 << "000"
                                     << "000"
                                     << " Lock"
                                     << "";
        QTest::newRow("0x8000 32") << 0x8000 << "000"
                                   << "000"
                                   << " 32"
                                   << "";
    }

    // Every row sets one bit on a -CP- unit, so the power bar and edit are shown and take part in
    // the check.
    void statusBitsReachTheirWidgets()
    {
        QFETCH(int, regA);
        QFETCH(QString, yellow);
        QFETCH(QString, red);
        QFETCH(QString, status);
        QFETCH(QString, fault);
        unit(true);
        auto *ui = &front->form();
        ui->output->setFocus();   // no set-point edit has the focus
        ui->ShortDisplayMN->setChecked(true);
        Publish(5.0, 1.0, regA);
        front->WMFrontEvent(FE_MEASUREMENT, 92);
        auto flag = [](bool on) { return on ? QLatin1Char('1') : QLatin1Char('0'); };
        QString bars, edits;
        // Each bar must be either yellow or the default colour. Any other colour fails the check
        // instead of being counted as unmarked.
        for (TPanel *p : {ui->voltbarp, ui->ampbarp, ui->wattbarp}) {
            QVERIFY(p->colour() == 0x00FFFF || p->colour() == 0xFF0080);
            bars += flag(p->colour() == 0x00FFFF);
        }
        // An edit's base is either yellow or black, and the flag is 1 for yellow.
        for (QLineEdit *e : {ui->volted, ui->amped, ui->watted}) {
            const int base = ColourOf(e->palette().color(QPalette::Base));
            QVERIFY(base == 0x00FFFF || base == 0x000000);
            edits += flag(base == 0x00FFFF);
        }
        QCOMPARE(bars, yellow);
        QCOMPARE(edits, yellow);
        QString fonts;
        // A font is either red or the default colour, and the flag is 1 for red.
        for (QLabel *l : {ui->statv, ui->stata, ui->statp}) {
            QVERIFY(FontOf(l) == 0x0000FF || FontOf(l) == 0xFF0080);
            fonts += flag(FontOf(l) == 0x0000FF);
        }
        QCOMPARE(fonts, red);
        QCOMPARE(ui->statuslabel->text(), status);
        // Without a fault bit, the resistance display keeps its value text, ending in Ω, and is
        // not red.
        if (fault.isEmpty()) {
            QVERIFY(FontOf(ui->statr) != 0x0000FF);
            QVERIFY(ui->statr->text().endsWith(QStringLiteral("Ω")));
        } else {
            QCOMPARE(FontOf(ui->statr), 0x0000FF);
            QCOMPARE(ui->statr->text(), fault);
        }
        const bool on = regA & 0x2000;
        QCOMPARE(ui->outpan->colour(), on ? 0x00FF00 : clDefault);
        QCOMPARE(ui->outindpan->colour(), ui->outpan->colour());
        // On a unit whose output was never on, an off poll keeps the upper-case caption without
        // "!". The lower-case form only follows a switch from on to off.
        QCOMPARE(ui->OutputMN->text(), on ? QString("&OUTPUT !") : QString("&OUTPUT"));
    }

    // The output frame's colour reaches the indicator with every change of
    // register A: the output check's orange and the output limit's red too.
    void outputIndicatorFollowsTheFrame()
    {
        // The frame changes at once, but the indicator copies it only when a poll brings a
        // register A that differs from the last one.
        unit(false);
        auto *ui = &front->form();
        front->WMFrontEvent(FE_OUTPUT_CHECKING, 0);
        QCOMPARE(ui->outpan->colour(), 0x0080FF);
        // unit() has already published register A as 0, so at this point no change has reached the
        // indicator.
        QCOMPARE(ui->outindpan->colour(), clDefault);   // register A has not changed yet
        // A new register A (0 to 0x0001), so the indicator takes the frame's orange.
        Publish(1, 0, 0x0001);
        front->WMFrontEvent(FE_POLL_DONE, 0);
        QCOMPARE(ui->outindpan->colour(), 0x0080FF);
        // The limit turns the frame red, but the next poll repeats 0x0001, so the red has not
        // reached the indicator yet.
        front->WMFrontEvent(FE_OUTPUT_LIMIT, 0);
        QCOMPARE(ui->outpan->colour(), 0x0000FF);
        Publish(1, 0, 0x0001);
        front->WMFrontEvent(FE_POLL_DONE, 0);
        QCOMPARE(ui->outindpan->colour(), 0x0080FF);   // the same register: left as it is
        // 0x0001 to 0x0002 is a change, so the red now reaches the indicator.
        Publish(1, 0, 0x0002);
        front->WMFrontEvent(FE_POLL_DONE, 0);
        QCOMPARE(ui->outindpan->colour(), 0x0000FF);
        // With the output bit set, frame and indicator are both green whatever colour they had
        // before.
        Publish(1, 0, 0x2002);
        front->WMFrontEvent(FE_POLL_DONE, 0);
        QCOMPARE(ui->outpan->colour(), 0x00FF00);
        QCOMPARE(ui->outindpan->colour(), 0x00FF00);
        QCOMPARE(ui->OutputMN->text(), QString("&OUTPUT !"));
        // Output off again: the indicator is cleared, and the caption drops to lower case because
        // the output was on before.
        Publish(1, 0, 0x0002);
        front->WMFrontEvent(FE_POLL_DONE, 0);
        QCOMPARE(ui->outindpan->colour(), clDefault);
        QCOMPARE(ui->OutputMN->text(), QString("&output"));
    }

    // The statistics cells take the row colours when they are painted: the
    // dark theme's and the settings' colours come after the window was made.
    void statisticsCellsTakeTheirColoursWhenPainted()
    {
        // The statistics table is only painted while its tab is the current one, so the tab is
        // selected before the cells are grabbed.
        auto *ui = &front->form();
        ui->tabInfo->setCurrentWidget(ui->Tabstatistic);
        Publish(12.0, 1.5, 0x2000);
        // One measurement fills the rows whose colours are checked below.
        front->WMFrontEvent(FE_MEASUREMENT, 92);
        // Pixels of the colour's hue: its one full channel stands out over the
        // other two (the text is antialiased, and a thin monospace font may
        // leave no pixel of exactly the colour).
        auto count = [&](int row, const QColor &c) {
            // Column 1 of the row is the first value cell; its rectangle is grabbed from the
            // viewport, and that grab paints the cell anew.
            const QRect cell = ui->StatSG->visualItemRect(ui->StatSG->item(row, 1));
            const QImage shot = ui->StatSG->viewport()->grab(cell).toImage();
            // How far a pixel's channel for the wanted hue stands above the stronger of its other
            // two channels. The wanted colour must have one channel at 255.
            auto lead = [&c](const QColor &p) {
                if (c.red() == 255)
                    return p.red() - std::max(p.green(), p.blue());
                if (c.green() == 255)
                    return p.green() - std::max(p.red(), p.blue());
                return p.blue() - std::max(p.red(), p.green());
            };
            // A pixel counts when its lead is over 80; for example, (200, 40, 30) has a red lead
            // of 160 and counts for red.
            int n = 0;
            for (int x = 0; x < shot.width(); ++x)
                for (int y = 0; y < shot.height(); ++y)
                    n += lead(shot.pixelColor(x, y)) > 80;
            return n;
        };
        // Row 1 takes the voltage colour and row 2 the current colour.
        Colours.ColourVolt = 0x00FF00;   // $BBGGRR: green
        Colours.ColourAmp = 0xFF0000;    // blue
        QVERIFY(count(1, Qt::green) > 5);
        QVERIFY(count(2, Qt::blue) > 5);
        // No new poll follows this change: only the next painting, done by the grab, can show the
        // new colour.
        Colours.ColourVolt = 0x0000FF;   // red
        QVERIFY(count(1, Qt::red) > 5);
        // No green pixel may remain, which shows the cell was painted again rather than taken from
        // an earlier picture.
        QCOMPARE(count(1, Qt::green), 0);
    }

    // The expected widths fit a scale of 207 pixels per full maximum, plus one.
    void barsFollowValues()
    {
        Unit.MaxVolt = 60;
        Unit.MaxAmp = 10;
        Unit.MaxPow = 600;
        auto *ui = &front->form();
        // -5 A at 30 V gives -150 W; the negative current and power bars grow to the left.
        Publish(30, -5, 0x2000);
        front->WMFrontEvent(FE_POLL_DONE, 0);
        QCOMPARE(ui->voltbarp->width(), 105);   // 103.5 -> 104 (halves to even) + 1
        // The negative current bar ends at 110 + 105 = 215 pixels from the left.
        QCOMPARE(ui->ampbarp->geometry().left(), 110);
        QCOMPARE(ui->ampbarp->width(), 105);
        // -150 W of 600 is 0.25 × 207 = 51.75, rounded to 52, plus 1 gives 53; its left edge 162 +
        // 53 also ends at 215.
        QCOMPARE(ui->wattbarp->width(), 53);
        QCOMPARE(ui->wattbarp->geometry().left(), 162);
        Publish(60, -30, 0x2000);
        front->WMFrontEvent(FE_POLL_DONE, 0);
        // 208 is 207 + 1, the full scale, and 215 - 208 = 7 is the left edge expected.
        QCOMPARE(ui->wattbarp->width(), 208);   // -1800 W of 600: clamped
        QCOMPARE(ui->wattbarp->geometry().left(), 7);
        // -30 A of 10 gives 3 × 207 = 621, plus 1 is 622, so the current bar may reach past the
        // full scale.
        QCOMPARE(ui->ampbarp->width(), 622);   // the current bar is not clamped
        Publish(0, 0, 0x2000);
        front->WMFrontEvent(FE_POLL_DONE, 0);
        QCOMPARE(ui->voltbarp->width(), 0);
        // A zero current leaves the earlier width in place instead of shrinking the bar.
        QCOMPARE(ui->ampbarp->width(), 622);   // zero leaves the bar as it was
    }

    // Values no unit should report still give bars within reach, and the
    // sanitizer build sees no int overflow on the way.
    void barsOfOddValues_data()
    {
        // Each row pairs poll values with one maximum, which is used for all five maxima of the
        // unit.
        QTest::addColumn<double>("volt");
        QTest::addColumn<double>("amp");
        QTest::addColumn<double>("maximum");
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Far beyond any maximum, in each direction.
        QTest::newRow("1e9 V") << 1e9 << 1e9 << 60.0;
        QTest::newRow("-1e9 V") << -1e9 << -1e9 << 60.0;
        // A negative maximum, with a huge voltage and a negative current.
        QTest::newRow("negative maxima") << 1e9 << -5.0 << -5.0;
        QTest::newRow("infinite maxima") << 5.0 << 5.0 << inf;
        QTest::newRow("maxima not a number") << 5.0 << 5.0 << nan;
        QTest::newRow("1e9 maxima") << 5.0 << 5.0 << 1e9;
    }

    void barsOfOddValues()
    {
        QFETCH(double, volt);
        QFETCH(double, amp);
        QFETCH(double, maximum);
        // The -CP- fitting shows all five bars, and all five maxima are then overwritten by the
        // row's value before fitting again.
        unit(true);
        auto *ui = &front->form();
        Unit.MaxVolt = maximum;
        Unit.MaxAmp = maximum;
        Unit.MaxPow = maximum;
        Unit.NegAmpMax = maximum;
        Unit.NegPowMax = maximum;
        front->Capabilities->ApplyDeviceCapabilities();
        // Every scroll bar's range lies within ±BarPositionLimit and is never inverted.
        for (QScrollBar *b : {ui->voltsb, ui->ampssb, ui->wattsb, ui->negampssb, ui->negwattsb}) {
            QVERIFY(b->minimum() >= -Panel::BarPositionLimit);
            QVERIFY(b->maximum() <= Panel::BarPositionLimit);
            QVERIFY(b->minimum() <= b->maximum());
        }
        // Source bars start at zero and sink bars end at zero, whatever maximum the row gives.
        QVERIFY(ui->voltsb->minimum() == 0 && ui->wattsb->minimum() == 0);
        QVERIFY(ui->negampssb->maximum() == 0 && ui->negwattsb->maximum() == 0);
        Publish(volt, amp, 0x2000);
        front->WMFrontEvent(FE_MEASUREMENT, 92);
        // A bar's width is never negative and at most BarPixelLimit + 1.
        for (TPanel *p : {ui->voltbarp, ui->ampbarp, ui->wattbarp}) {
            QVERIFY(p->width() >= 0);
            QVERIFY(p->width() <= Panel::BarPixelLimit + 1);
        }
        // 208 is the clamped width of the power bar seen in barsFollowValues.
        QVERIFY(ui->wattbarp->width() <= 208);
        // The wheel at a bar's end stays within its range.
        Toolkit::SetPosition(ui->voltsb, ui->voltsb->maximum());
        // 120 is one notch of the wheel upward.
        front->Manual->Wheel(0, 120);
        QCOMPARE(ui->voltsb->value(), ui->voltsb->maximum());
        // A typed value far beyond the maximum: the bar within its range.
        enter(ui->volted, QStringLiteral("1e300"));
        QVERIFY(ui->voltsb->value() >= ui->voltsb->minimum() && ui->voltsb->value() <= ui->voltsb->maximum());
    }

    // A poll carrying ErrSentinel for either the voltage or the current must leave the displays,
    // the statistics and the log count as they were.
    void sentinelChangesNothing()
    {
        auto *ui = &front->form();
        ui->output->setFocus();
        Publish(5, 1, 0x2000);
        front->WMFrontEvent(FE_MEASUREMENT, 92);
        const QString v = ui->statv->text();
        const qint64 count = Stats->StatCount, logCount = front->Recording->logInterval().Count;
        // Register A changes to 0x2001 in both sentinel polls. Yet the volt edit's base stays
        // black, which shows that none of that poll was applied.
        Publish(ErrSentinel, 1, 0x2001);
        front->WMFrontEvent(FE_MEASUREMENT, 92);
        Publish(7, ErrSentinel, 0x2001);
        // The sentinel is checked through both event kinds: a measurement and a poll.
        front->WMFrontEvent(FE_POLL_DONE, 92);
        QCOMPARE(ui->statv->text(), v);
        QCOMPARE(Stats->StatCount, count);
        QCOMPARE(front->Recording->logInterval().Count, logCount);
        // 0 is black, the base from the first poll, whose register A has no 0x0001.
        QCOMPARE(ColourOf(ui->volted->palette().color(QPalette::Base)), 0);
    }

    // Works on the statistics tab so that its table is filled and shown.
    void statisticsPauseAndTable()
    {
        auto *ui = &front->form();
        ui->tabInfo->setCurrentWidget(ui->Tabstatistic);
        front->Displays->clearstatmnClick();
        // Clearing the statistics also sends the energy reset to the unit.
        QCOMPARE(spy.codes(), QList<int>{CC_RESET_ENERGY});
        // The energy counters are set in the session record so that the energy row can be checked.
        WithSessionLock([&](SessionGuardedRecord &locked) {
            locked.SessionValues.WhPos = 3;
            locked.SessionValues.WhNeg = -1;
        });
        // Two points, 10 V and 12 V: minimum 10, mean 11, maximum 12, and column 4 holds 2, equal
        // to 12 minus 10 for these values.
        Publish(10, 2, 0x2000);
        front->WMFrontEvent(FE_POLL_DONE, 0);
        Publish(12, 2, 0x2000);
        front->WMFrontEvent(FE_MEASUREMENT, 92);
        QCOMPARE(ui->spointsl->text(), QString("2"));
        QCOMPARE(ui->StatSG->item(1, 1)->text(), FormatEng(10) + " ");
        QCOMPARE(ui->StatSG->item(1, 2)->text(), FormatEng(11) + " ");
        QCOMPARE(ui->StatSG->item(1, 3)->text(), FormatEng(12) + " ");
        QCOMPARE(ui->StatSG->item(1, 4)->text(), FormatEng(2) + " ");
        // Row 5 is the energy row; its column 4 is 3 + (-1) = 2 from the counters set above.
        QCOMPARE(ui->StatSG->item(5, 0)->text(), QString("Energy Wh"));
        QCOMPARE(ui->StatSG->item(5, 4)->text(), FormatEng(2) + " ");
        // Value cells are right-aligned and vertically centred.
        QCOMPARE(ui->StatSG->item(1, 1)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
        // A click on the count pauses; the log accumulators go on.
        QTest::mouseClick(ui->spointsl, Qt::LeftButton);
        // Taken after the pause, so the +1 below comes from the one measurement made while paused.
        const qint64 logCount = front->Recording->logInterval().Count;
        front->WMFrontEvent(FE_MEASUREMENT, 92);
        // The count keeps its last value of 2 and the label says the table is paused.
        QCOMPARE(ui->spointsl->text(), QString("2 Points. Paused!"));
        QCOMPARE(front->Recording->logInterval().Count, logCount + 1);
        // A second click ends the pause.
        QTest::mouseClick(ui->spointsl, Qt::LeftButton);
        // Fast polls show the statistics at most every 50 ms: one within 50
        // ms of the last showing counts and shows nothing. A loaded machine
        // may take longer than that between two calls: then the pair is tried
        // again.
        int count = 2;
        // The pair of events is repeated until both land within 50 ms of each other; after 50
        // tries the test fails.
        for (int tries = 1;; ++tries) {
            const std::int64_t before = TickMs();
            // More than 50 ms after the last showing, so this event shows its count.
            front->WMFrontEvent(FE_MEASUREMENT, 92);   // shown with the texts
            ++count;
            QCOMPARE(ui->spointsl->text(), QString::number(count));
            front->WMFrontEvent(FE_POLL_DONE, 7);
            ++count;
            // The second event of a fast pair is counted without being shown, so the label stays
            // one behind.
            if (TickMs() - before < 50) {
                QCOMPARE(ui->spointsl->text(), QString::number(count - 1));
                break;
            }
            QVERIFY2(tries < 50, "no two calls came within 50 ms");
        }
        // After 60 ms the next poll shows again, including the one that was counted earlier: count
        // + 1.
        QTest::qWait(60);
        front->WMFrontEvent(FE_POLL_DONE, 7);
        QCOMPARE(ui->spointsl->text(), QString::number(count + 1));
    }

    // Inputs 0x81 set bits 0 and 7. Those are items 8 and 15, the inputs that follow the eight
    // outputs; item 9, bit 1, stays clear.
    void digitalInputsShown()
    {
        Publish(1, 0, 0, 0, 0x81);
        front->WMFrontEvent(FE_POLL_DONE, 0);
        QVERIFY(front->form().outsgb->checked(8));
        QVERIFY(!front->form().outsgb->checked(9));
        QVERIFY(front->form().outsgb->checked(15));
        // Input items only show state, so they cannot be clicked.
        QVERIFY(!front->form().outsgb->itemEnabled(8));
    }

    // Every widget that fitting to the unit shows, hides, enables or
    // disables, for each kind of unit, after the other kind was fitted.
    void capabilitiesShowAndHide_data()
    {
        // Each row describes one kind of unit: its flags, its card slots and its sink state.
        QTest::addColumn<bool>("cp");
        QTest::addColumn<bool>("psc");
        QTest::addColumn<bool>("p150");
        QTest::addColumn<int>("digio");
        QTest::addColumn<int>("iso");
        QTest::addColumn<int>("sink");
        // For example, "100" means only the digital group is enabled.
        QTest::addColumn<QString>("enabled");   // outsgb relaygb powersinkgb
        QTest::newRow("plain with cards and sink") << false << false << false << 1 << 2 << 1 << "111";
        QTest::newRow("plain without cards") << false << false << false << 0 << 0 << 0 << "000";
        QTest::newRow("cp with cards") << true << false << false << 1 << 2 << 1 << "111";
        QTest::newRow("cp without cards") << true << false << false << 0 << 0 << 0 << "000";
        // The psc row without a card still enables the digital group, while the p150 row disables
        // it.
        QTest::newRow("psc without a card") << false << true << false << 0 << 0 << 0 << "100";
        QTest::newRow("psc p150 without a card") << false << true << true << 0 << 0 << 0 << "000";
    }

    void capabilitiesShowAndHide()
    {
        QFETCH(bool, cp);
        QFETCH(bool, psc);
        QFETCH(bool, p150);
        QFETCH(int, digio);
        QFETCH(int, iso);
        QFETCH(int, sink);
        QFETCH(QString, enabled);
        auto *ui = &front->form();
        // Sets the kind, slots and sink state and then fits the window; the maxima are the same in
        // every call.
        auto fit = [&](bool asCp, bool asPsc, bool asP150, int d, int i, int k) {
            Unit.IsCpModel = asCp;
            Unit.IsPscEth = asPsc;
            Unit.IsP150P300 = asP150;
            Unit.DigioSlot = d;
            Unit.IsoSlot = i;
            Unit.SinkState = k;
            Unit.MaxVolt = 60;
            Unit.MaxAmp = 10;
            Unit.MaxPow = 600;
            front->Capabilities->ApplyDeviceCapabilities();
        };
        // 1 - x flips 0 and 1, and 2 - iso flips 0 and 2, so each widget is first put into the
        // opposite state.
        fit(!cp, !psc, !p150, 1 - digio, 2 - iso, 1 - sink);   // the other kind first
        fit(cp, psc, p150, digio, iso, sink);
        // isVisible holds only for a widget on the current tab, so the manual tab is shown before
        // those checks.
        ui->tabInfo->setCurrentWidget(ui->Tabmanual);
        QCoreApplication::processEvents();
        // Shown on -CP- units only: the power set-point, its bar, the sink group.
        QCOMPARE(!ui->watted->isHidden(), cp);
        QCOMPARE(!ui->wattsb->isHidden(), cp);
        QCOMPARE(!ui->NegGB->isHidden(), cp);
        QCOMPARE(!ui->powersinkgb->isHidden(), !cp);
        QCOMPARE(ui->NegGB->isVisible(), cp);
        QCOMPARE(ui->powersinkgb->isVisible(), !cp);
        // A plain unit gives the power panel a height of 60 and the colour of the resistance
        // panel; a -CP- unit gives it the size and colour of the voltage panel.
        QCOMPARE(ui->panelp->height(), cp ? ui->panelv->height() : 60);
        QCOMPARE(ui->panelp->colour(), cp ? ui->panelv->colour() : ui->panelr->colour());
        // One flag per group, in the order of the column comment: outsgb, relaygb, powersinkgb.
        const QString got = QString(ui->outsgb->isEnabled() ? "1" : "0") + (ui->relaygb->isEnabled() ? "1" : "0")
                            + (ui->powersinkgb->isEnabled() ? "1" : "0");
        QCOMPARE(got, enabled);
        if (!cp) {
            // Every caption of the sink group is whole: "Powersink Enabled" too.
            const QRect inside = ui->powersinkgb->contentsRect();
            // Each check box must be at least as wide as its size hint and must lie inside the
            // group, so no caption is cut.
            for (int i = 0; i < ui->powersinkgb->count(); ++i) {
                QCheckBox *b = ui->powersinkgb->item(i);
                QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
                QVERIFY2(inside.contains(b->geometry()), qPrintable(b->text()));
            }
            // The group must fit the tab and must not overlap the output frame.
            QVERIFY(ui->powersinkgb->geometry().right() < ui->Tabmanual->width());
            QVERIFY(!ui->powersinkgb->geometry().intersects(ui->outpan->geometry()));
        }
    }

    // Fits a plain unit with a voltage limit that is on and a current limit that is off.
    void capabilitiesPlain()
    {
        auto *ui = &front->form();
        Unit.LimVolt = 61.5;
        Unit.LimVoltOn = true;
        Unit.LimAmpOn = false;
        // Of 12.25 A, the current bar gets ten positions per ampere.
        unit(false, 60, 12.25, 700);
        // 60 V at ten positions per volt gives 600.
        QCOMPARE(ui->voltsb->maximum(), 600);
        QCOMPARE(ui->ampssb->maximum(), 122);   // 122.5 -> 122
        QVERIFY(ui->NegGB->isHidden());
        QVERIFY(!ui->powersinkgb->isHidden());
        QVERIFY(ui->watted->isHidden());
        QVERIFY(!ui->vliml->isHidden());
        // Only the limit that is on shows its mark, with the value in the tooltip.
        QCOMPARE(ui->vliml->toolTip(), QString("Limit: 61.5"));
        QVERIFY(ui->aliml->isHidden());
        QVERIFY(ui->psuinfost->text().startsWith("Single PSU\n"));
        // The info text starts with the unit kind and lists the voltage limit with its state.
        QVERIFY(ui->psuinfost->text().contains("Limit: 61.5V ON, "));
        QCOMPARE(ui->panelp->height(), 60);
        // Fitting a plain unit sends nothing.
        QVERIFY(spy.sent.isEmpty());
    }

    // Fits by hand a -CP- unit whose sink maxima are given as positive values.
    void capabilitiesCp()
    {
        auto *ui = &front->form();
        Unit.LimAmpOn = false;
        Unit.LimNegAmpOn = true;
        Unit.IsCpModel = true;
        // Sink state 4 | 16 leaves rsdPsCb and outPsCb ticked and interPsCb unticked, as checked
        // below.
        Unit.SinkState = 4 | 16;
        // Positive sink maxima from the unit are taken as negative.
        Unit.MaxVolt = 60;
        Unit.MaxAmp = 10;
        Unit.MaxPow = 600;
        Unit.NegAmpMax = 10;
        Unit.NegPowMax = 600;
        // Cleared just before fitting, so that the empty check below covers fitting alone.
        spy.sent.clear();
        front->Capabilities->ApplyDeviceCapabilities();
        QVERIFY(!ui->NegGB->isHidden());
        QVERIFY(ui->powersinkgb->isHidden());
        // Both sink bars take negative minima even though the maxima from the unit were positive.
        QCOMPARE(ui->negampssb->minimum(), -101);
        QCOMPARE(ui->negwattsb->minimum(), -611);
        QCOMPARE(ui->wattsb->maximum(), 611);
        QCOMPARE(ui->voltsb->maximum(), 606);
        QVERIFY(ui->rsdPsCb->isChecked());
        QVERIFY(!ui->interPsCb->isChecked());
        QVERIFY(ui->outPsCb->isChecked());
        // The power set-point starts at the 600 W maximum and the sink power set-point at -600 W.
        QCOMPARE(Wanted.SetpointPow.load(), 600.0);
        QCOMPARE(Wanted.SetpointNegAmp.load(), -1.0);
        QCOMPARE(Wanted.SetpointNegPow.load(), -600.0);
        // The negative current limit that is on is marked "L-" on the current limit label.
        QCOMPARE(ui->aliml->text(), QString("L-"));
        QVERIFY(!ui->aliml->isHidden());
        // Setting the sink boxes sent nothing; the sink set-points wait for
        // the first poll, which tells the output state.
        QCoreApplication::processEvents();
        QVERIFY(spy.sent.isEmpty());
        // The first poll, with the output off; the drain below lets the sink set-point send
        // arrive.
        Publish(1, 0, 0);
        front->WMFrontEvent(FE_POLL_DONE, 0);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(spy.codes(), QList<int>{CC_SEND_NEG_SETPOINTS});
        // The one send carries the sink current set-point of -1.
        QCOMPARE(spy.sent[0].negAmp, -1.0);
    }

    void titleFromUserData_data()
    {
        QTest::addColumn<QString>("pud");
        QTest::addColumn<bool>("titleGiven");
        QTest::addColumn<bool>("changes");
        // Two characters leave the title as it is, while three replace it.
        QTest::newRow("two characters") << "ab" << false << false;
        QTest::newRow("three characters") << "abc" << false << true;
        // A title given as an option keeps precedence over the user data.
        QTest::newRow("title option wins") << "Bench 7" << true << false;
    }

    void titleFromUserData()
    {
        QFETCH(QString, pud);
        QFETCH(bool, titleGiven);
        QFETCH(bool, changes);
        // A known title, so that any change made during fitting shows.
        front->setWindowTitle("Vexal Controller");
        // The user data text is written under the session lock.
        WithSessionLock([&](SessionGuardedRecord &locked) { locked.PudText = pud; });
        Settings.Pud2Title = true;
        Windows->TitleGiven = titleGiven;
        unit(false);
        // The fitting in unit() is where the title is taken from the user data.
        QCOMPARE(front->windowTitle(), changes ? pud : QString("Vexal Controller"));
        // Set back at the end, since the flags are set on shared records.
        Settings.Pud2Title = false;
        Windows->TitleGiven = false;
    }

    void slaveRefused_data()
    {
        QTest::addColumn<bool>("shift");
        QTest::newRow("refused") << false;
        QTest::newRow("kept with Shift") << true;
    }

    void slaveRefused()
    {
        QFETCH(bool, shift);
        auto *ui = &front->form();
        // A slave unit in a group of 3, with ID 2.
        Unit.IsSlave = true;
        Unit.MsUnits = 3;
        Unit.MsId = 2;
        // Shift held during fitting keeps the connection.
        Session.ShiftHeld = shift;
        QString boxText;
        // Fitting a slave opens a modal box and waits inside it, so a timer started beforehand
        // reads the box's text and accepts it every 20 ms.
        QTimer closer;
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                boxText = box->text();
                box->accept();
            }
        });
        closer.start();
        // Returns only after the timer has closed the box, when one is shown.
        front->Capabilities->ApplyDeviceCapabilities();
        closer.stop();
        // Set back at once so that the checks below do not depend on these flags.
        Unit.IsSlave = false;
        Session.ShiftHeld = false;
        // The focus is given back to the window after the box was closed.
        front->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(front));
        // The info text names the slave and its group, and the info tab is shown.
        QVERIFY(ui->psuinfost->text().startsWith("Slave PSU of 3 units, ID 2\n"));
        QCOMPARE(ui->tabInfo->currentWidget(), ui->infisheet);
        if (shift) {
            // With Shift held, no disconnect is sent and no box appears even after 300 ms.
            QVERIFY(spy.sent.isEmpty());
            QTest::qWait(300);
            QVERIFY(boxText.isEmpty());
        } else {
            // Without Shift, the disconnect is the only send, and the box text ends in
            // "Disconnecting...".
            QCOMPARE(spy.codes(), QList<int>{CC_DISCONNECT});
            QCOMPARE(boxText, QString("I am slave, please contact my Master!\n\nDisconnecting..."));
        }
    }

    // With "clear statistics on output on" ticked, switching the output on ends a pause and clears
    // the statistics.
    void clearStatisticsOnOutputOn()
    {
        unit(false);
        auto *ui = &front->form();
        ui->OnOutpuClearStatMN->setChecked(true);
        front->Displays->StatPaused = true;
        // The click itself ends the pause.
        ui->output->click();
        QVERIFY(!front->Displays->StatPaused);
        // The poll that reports the output as on is followed by the energy reset, and the point
        // count is cleared with it.
        Publish(1, 0, 0x2000);
        front->WMFrontEvent(FE_POLL_DONE, 0);
        QTRY_VERIFY(spy.codes().contains(CC_RESET_ENERGY));   // FE_CLEAR_STATISTICS cleared them
        QCOMPARE(Stats->StatCount, 0);
        // Switching the output off pauses the statistics again.
        ui->output->click();
        QVERIFY(front->Displays->StatPaused);
        // Set back at the end.
        ui->OnOutpuClearStatMN->setChecked(false);
        front->Displays->StatPaused = false;
    }

    void clipboardOfInfoTexts()
    {
        auto *ui = &front->form();
        // Each run of line breaks is copied one shorter: three become two, and two become one.
        ui->psuinfost->setText("a\n\n\nb\n\nc");
        QTest::mouseDClick(ui->psuinfost, Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), QString("a\n\nb\nc"));
        // A double click on the status line copies the web info text instead of the status text,
        // and asks the unit for its web status.
        ui->psuwebinfl->setText("web text");
        ui->psustatusl->setText("status line");
        QTest::mouseDClick(ui->psustatusl, Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), QString("web text"));
        QTRY_VERIFY(spy.codes().contains(CC_WEB_STATUS));
    }

    // The output is clicked before the first poll. The sink set-points must still be sent once
    // that poll arrives, and they must carry the output that was asked for.
    void sinkSetpointsAfterEarlyOutputClick()
    {
        unit(true);
        // A second fitting, so the state before the first poll is the one tested.
        front->Capabilities->ApplyDeviceCapabilities();
        front->form().output->click();   // the user is quicker than the first poll
        Publish(1, 0, 0x2000);
        front->WMFrontEvent(FE_POLL_DONE, 0);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        // The click sends the source set-points; the poll then releases the sink set-points.
        QCOMPARE(spy.codes(), (QList<int>{CC_SEND_SETPOINTS, CC_SEND_NEG_SETPOINTS}));
        QVERIFY(front->form().output->isChecked());
        // The sink send carries the output flag set by the earlier click.
        QVERIFY(spy.sent[1].output);
        // Set back at the end.
        front->form().output->setChecked(false);
    }

    // ---------------------------------------------------------------------
    // Switching the output off stops the computer-side program; with
    // measuring off, one measurement follows either way.
    void outputOffStopsTheProgram_data()
    {
        // The one row sets the measure-off flag and the other leaves it unset.
        QTest::addColumn<bool>("measureAutoOff");
        QTest::newRow("measuring") << false;
        QTest::newRow("measuring off") << true;
    }

    void outputOffStopsTheProgram()
    {
        QFETCH(bool, measureAutoOff);
        unit(false);
        auto *ui = &front->form();
        // Set before the click, since both switching on and switching off are checked against it.
        Wanted.MeasureAutoOff = measureAutoOff;
        Wanted.ProgramRunning = true;
        ui->output->click();
        QVERIFY(Wanted.OutputWanted);
        QVERIFY(Wanted.ProgramRunning);   // switching on leaves it running
        auto measured = [&] { return spy.codes().count(CC_MEASURE); };
        // With measuring off, switching on is also followed by one measurement, which is awaited
        // before the spy is cleared.
        if (measureAutoOff)
            QTRY_COMPARE(measured(), 1);
        spy.sent.clear();
        // Switching off stops the program and first sends the set-points with the output off.
        ui->output->click();
        QVERIFY(!Wanted.OutputWanted);
        QVERIFY(!Wanted.ProgramRunning);
        QCOMPARE(spy.codes().first(), CC_SEND_SETPOINTS);
        QVERIFY(!spy.sent.first().output);
        // With measuring off, one measurement follows; otherwise none comes within 100 ms.
        if (measureAutoOff) {
            QTRY_COMPARE(measured(), 1);
        } else {
            QTest::qWait(100);
            QCOMPARE(measured(), 0);
        }
        // Shift+F9 switches off the same way.
        Wanted.ProgramRunning = true;
        QTest::keyClick(front, Qt::Key_F9, Qt::ShiftModifier);
        // Shift+F9 switching on leaves the program running.
        QVERIFY(Wanted.ProgramRunning);
        QTest::keyClick(front, Qt::Key_F9, Qt::ShiftModifier);
        QVERIFY(!Wanted.ProgramRunning);
        // Set back at the end.
        Wanted.MeasureAutoOff = false;
    }

    // While "Show Voltage && Current in Taskbar" is ticked, the title and
    // the icon text are the values; a caption set meanwhile is kept and
    // returns when the item is unticked.
    void taskbarShowsTheValues()
    {
        unit(false);
        auto *ui = &front->form();
        // The start-up caption, restored whenever the item is unticked.
        const QString start = front->windowTitle();
        QCOMPARE(start, QStringLiteral("Vexal Controller"));
        // Ticking the item shows the values from the next poll on.
        ui->vatittlemn->trigger();
        QVERIFY(ui->vatittlemn->isChecked());
        Publish(12.0, 1.5, 0x2000);
        front->WMFrontEvent(FE_POLL_DONE, 0);
        // 12 V × 1.5 A = 18 W. Title, icon text and the shared application title all carry the
        // same string.
        QCOMPARE(front->windowTitle(), QStringLiteral("18.0W 12.0V 1.5A"));
        QCOMPARE(front->windowIconText(), QStringLiteral("18.0W 12.0V 1.5A"));
        QCOMPARE(Windows->ApplicationTitle, QStringLiteral("18.0W 12.0V 1.5A"));
        Publish(50.0, 30.0, 0x2000);
        front->WMFrontEvent(FE_MEASUREMENT, 92);
        // 50 V × 30 A = 1500 W, shown as 1.5kW.
        QCOMPARE(front->windowTitle(), QStringLiteral("1.5kW 50.0V 30.0A"));
        // Unticked: the start-up caption.
        ui->vatittlemn->trigger();
        QCOMPARE(front->windowTitle(), start);
        QCOMPARE(front->windowIconText(), QString());
        Publish(12.0, 1.5, 0x2000);
        front->WMFrontEvent(FE_POLL_DONE, 0);
        QCOMPARE(front->windowTitle(), start);
        // A caption that comes while the values are shown waits for the untick.
        ui->vatittlemn->trigger();
        front->WMFrontEvent(FE_POLL_DONE, 0);
        // A caption set while values are shown is stored but not shown.
        front->setWindowTitle(QStringLiteral("Bench supply"));
        QCOMPARE(front->windowTitle(), QStringLiteral("18.0W 12.0V 1.5A"));
        QCOMPARE(front->Caption(), QStringLiteral("Bench supply"));
        // The end of the session resets the stored caption to the start one, while the values stay
        // in the title.
        front->WMFrontEvent(FE_SESSION_ENDED, 0);
        QCOMPARE(front->windowTitle(), QStringLiteral("18.0W 12.0V 1.5A"));
        QCOMPARE(front->Caption(), start);
        // Unticking shows the stored caption, which by now is the start one.
        ui->vatittlemn->trigger();
        QCOMPARE(front->windowTitle(), start);
    }

    void setpointEntry_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<double>("volt");
        QTest::addColumn<QString>("shown");
        // 70 is above 1.1 × 60 = 66, and 60 is sent.
        QTest::newRow("above 1.1 x max") << "70" << true << 60.0 << "60.00";
        // 12.25 rounds half to even to 12.2.
        QTest::newRow("halves to even") << "12.25" << true << 12.2 << "12.20";
        // 65 lies between the maximum and 66; 60 is sent all the same.
        QTest::newRow("between max and 1.1 x: bar clamps") << "65" << true << 60.0 << "60.00";
        // A comma is read as a decimal point.
        QTest::newRow("comma") << "7,5" << true << 7.5 << "7.50";
        // Rejected rows send nothing and put the old value back in the edit.
        QTest::newRow("nan rejected") << "nan" << false << 0.0 << "";
        QTest::newRow("inf rejected") << "inf" << false << 0.0 << "";
        QTest::newRow("pasted text rejected") << "twelve" << false << 0.0 << "";
    }

    // Every row starts with the voltage bar at 10 and the plain unit of unit().
    void setpointEntry()
    {
        QFETCH(QString, typed);
        QFETCH(bool, sent);
        QFETCH(double, volt);
        QFETCH(QString, shown);
        unit(false);
        auto *ui = &front->form();
        // A bar set by the program, which sends nothing; its voltage is the "before" value for
        // rejected rows.
        Toolkit::SetPosition(ui->voltsb, 10);
        const double before = Wanted.SetpointVolt;
        spy.sent.clear();
        enter(ui->volted, typed);
        // A rejected text leaves the set-point unchanged, shows the old value with two decimals
        // and reports the text in the status bar.
        if (!sent) {
            QVERIFY(spy.sent.isEmpty());
            QCOMPARE(Wanted.SetpointVolt.load(), before);
            QCOMPARE(ui->volted->text(), QString::number(before, 'f', 2));
            QVERIFY(front->StatusText().contains("is an invalid float"));
            return;
        }
        // An accepted value is sent once, with the row's voltage, and shown with two decimals.
        QCOMPARE(spy.codes(), QList<int>{CC_SEND_SETPOINTS});
        QVERIFY(qAbs(spy.sent[0].volt - volt) < 1e-9);
        QCOMPARE(ui->volted->text(), shown);
    }

    // Typing "1x2,5 " keys in one by one leaves "12.5": letters and spaces are dropped, and the
    // comma becomes a point.
    void keyFilterOfEdits()
    {
        auto *ui = &front->form();
        ui->volted->setFocus();
        ui->volted->clear();
        QTest::keyClicks(ui->volted, "1x2,5 ");
        QCOMPARE(ui->volted->text(), QString("12.5"));
    }

    // A negative value typed into the current edit of a -CP- unit goes to the sink set-point.
    void negativeCurrentIsSink()
    {
        unit(true);
        auto *ui = &front->form();
        // The current bar is at 20, that is 2 A, which the edit shows again afterwards.
        Toolkit::SetPosition(ui->ampssb, 20);
        enter(ui->amped, "-5");
        // Only the sink set-points are sent: -5 A, which puts the sink bar at -50.
        QCOMPARE(spy.codes(), QList<int>{CC_SEND_NEG_SETPOINTS});
        QCOMPARE(spy.sent[0].negAmp, -5.0);
        QCOMPARE(ui->negampssb->value(), -50);
        // The source current stays at 2 A.
        QCOMPARE(ui->amped->text(), QString("2.00"));
        // The manual tab is current after the entry.
        QCOMPARE(ui->tabInfo->currentWidget(), ui->Tabmanual);
    }

    void sinkEntry_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("negAmp");
        QTest::addColumn<QString>("shown");
        // A positive sink value is taken as negative.
        QTest::newRow("positive becomes negative") << "3" << -3.0 << "-3.00";
        // -200 is limited to the sink maximum of -10 A set by unit(true).
        QTest::newRow("below 1.1 x sink maximum") << "-200" << -10.0 << "-10.00";
        QTest::newRow("plain") << "-2.5" << -2.5 << "-2.50";
    }

    // Every row sends the sink set-points once and shows the value with two decimals.
    void sinkEntry()
    {
        QFETCH(QString, typed);
        QFETCH(double, negAmp);
        QFETCH(QString, shown);
        unit(true);
        enter(front->form().negamped, typed);
        QCOMPARE(spy.codes(), QList<int>{CC_SEND_NEG_SETPOINTS});
        QCOMPARE(spy.sent[0].negAmp, negAmp);
        QCOMPARE(front->form().negamped->text(), shown);
    }

    void sinkEntryRejectsNonNumbers()
    {
        // The exception reporter is replaced so that the message can be read without a box.
        unit(true);
        QString shownMessage;
        Router::setExceptionReporter([&](const QString &t) { shownMessage = t; });
        // "inf" is rejected and reported through the reporter.
        enter(front->form().negamped, "inf");
        // The message box reporter is put back before the checks, so a failing check does not
        // leave the test's reporter in place.
        Toolkit::InstallExceptionMessageBox();
        QCOMPARE(shownMessage, QString("\"inf\" is an invalid float"));
        QVERIFY(spy.sent.isEmpty());
    }

    // A slow change starts from the value last sent, not from 0.
    void slowChangeFromLastSent()
    {
        unit(false);
        auto *ui = &front->form();
        // A direct send first (Shift+Enter): 5 V reaches the unit at once.
        enter(ui->volted, "5", Qt::ShiftModifier);
        // The direct send reaches the spy at once, as a single command.
        QCOMPARE(spy.sent.size(), 1);
        QCOMPARE(spy.sent[0].volt, 5.0);
        spy.sent.clear();
        // With the item ticked, entries are sent in steps.
        ui->animateMN->setChecked(true);
        // A bar holding the focus must not stop the change.
        ui->voltsb->setFocusPolicy(Qt::StrongFocus);
        // From 5 V to 15 V in 50 steps of 0.2 V: 5.2 first, 10.0 at the 25th step, 15.0 at the
        // 50th.
        enter(ui->volted, "15");
        ui->voltsb->setFocus();
        // The steps come with polls, so polls are published until the change ends, with a limit of
        // 60.
        for (int i = 0; i < 60 && Windows->SlowChangeActive; ++i) {
            Publish(1, 0, 0);
            front->WMFrontEvent(FE_POLL_DONE, 0);
        }
        QVERIFY(!Windows->SlowChangeActive);
        // 50 sends, the entry's first step included.
        QCOMPARE(spy.sent.size(), 50);
        QVERIFY(qAbs(spy.sent[0].volt - 5.2) < 1e-9);   // from 5 V, not from 0 V
        QVERIFY(qAbs(spy.sent[24].volt - 10.0) < 1e-9);
        QVERIFY(qAbs(spy.sent[49].volt - 15.0) < 1e-9);
        // The edit shows the target when the change ends.
        QCOMPARE(ui->volted->text(), QString("15.00"));
        // Set back at the end.
        ui->voltsb->setFocusPolicy(Qt::NoFocus);
    }

    void slowChangeGivenUp()
    {
        unit(false);
        auto *ui = &front->form();
        // A direct send of 1 V gives the slow change below its starting point.
        enter(ui->volted, "1", Qt::ShiftModifier);
        ui->animateMN->setChecked(true);
        spy.sent.clear();
        // With animation ticked, the entry sends only its first step.
        enter(ui->volted, "11");
        QCOMPARE(spy.sent.size(), 1);
        // Unticking during the change sends the target at once and ends the change.
        ui->animateMN->trigger();   // unticked: the target at once
        QVERIFY(!ui->animateMN->isChecked());
        QVERIFY(!Windows->SlowChangeActive);
        QCOMPARE(spy.sent.size(), 2);
        QVERIFY(qAbs(spy.sent[1].volt - 11.0) < 1e-9);
    }

    // A bar moved through a slider action counts as the user's move and is sent.
    void barMovedByUserSends()
    {
        unit(false);
        auto *ui = &front->form();
        // Position 100 is 10 V at ten positions per volt.
        Toolkit::SetPosition(ui->voltsb, 100);
        QVERIFY(spy.sent.isEmpty());   // a bar set by the program sends nothing
        // The single step takes the bar to 11 V, which is sent and shown in the edit.
        ui->voltsb->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(spy.codes(), QList<int>{CC_SEND_SETPOINTS});
        QCOMPARE(spy.sent[0].volt, 11.0);
        QCOMPARE(ui->volted->text(), QString("11.00"));
    }

    // A click at a bar's end does not move it; a bar that the program moves
    // right after (before any other event) is not the user's move: a slow
    // change running goes on to its target.
    void codeMovingABarAfterAClickAtItsEnd()
    {
        unit(false);
        auto *ui = &front->form();
        // A direct send of 0 V, so the slow change starts from 0.
        enter(ui->volted, "0", Qt::ShiftModifier);
        ui->animateMN->setChecked(true);
        spy.sent.clear();
        // Step 5, at 0.05 V, is half a bar position and rounds to even, 0; step 6, at 0.06 V,
        // rounds to 1.
        enter(ui->volted, "0.5");   // 0.01 V per step: the bar moves at step 6
        // The entry's first step plus four polls makes five sends, with the bar still at 0.
        for (int i = 0; i < 4; ++i)
            front->WMFrontEvent(FE_POLL_DONE, 0);
        QCOMPARE(ui->voltsb->value(), 0);
        QCOMPARE(spy.sent.size(), 5);
        // A step down at position 0 does not move the bar and sends nothing.
        ui->voltsb->triggerAction(QAbstractSlider::SliderSingleStepSub);   // at its end: no move
        QCOMPARE(spy.sent.size(), 5);
        // Moving the bar from code right after that click must not count as the user's move.
        front->WMFrontEvent(FE_POLL_DONE, 0);   // step 6 moves the bar from code
        QCOMPARE(ui->voltsb->value(), 1);
        QCOMPARE(spy.sent.size(), 6);   // the step only, no send of a user's move
        // The change then runs on to its target in 50 steps in all, ending at exactly 0.5 V.
        for (int i = 0; i < 60 && Windows->SlowChangeActive; ++i)
            front->WMFrontEvent(FE_POLL_DONE, 0);
        QVERIFY(!Windows->SlowChangeActive);
        QCOMPARE(spy.sent.size(), 50);
        QVERIFY(qAbs(spy.sent.last().volt - 0.5) < 1e-9);
        QCOMPARE(ui->volted->text(), QString("0.50"));
        // Set back at the end.
        ui->animateMN->setChecked(false);
    }

    // A wheel notch over the volt edit raises the set-point by one bar position.
    void wheelOnEdit()
    {
        unit(false);
        auto *ui = &front->form();
        // 10 V, at ten positions per volt.
        Toolkit::SetPosition(ui->voltsb, 100);
        spy.sent.clear();
        const QPoint c = ui->volted->rect().center();
        // 120 is one notch upward; the event is sent straight to the edit.
        QWheelEvent up(c, ui->volted->mapToGlobal(c), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(ui->volted, &up);
        QCOMPARE(spy.codes(), QList<int>{CC_SEND_SETPOINTS});
        // From 10 V to 10.1 V, sent once.
        QVERIFY(qAbs(spy.sent[0].volt - 10.1) < 1e-9);
    }

    // Shift+F9 toggles the output button, and each toggle sends the set-points with the new output
    // state.
    void outputToggleAndShiftF9()
    {
        unit(false);
        auto *ui = &front->form();
        QVERIFY(!ui->output->isChecked());
        // The key is sent to the window, not to a focused widget.
        QTest::keyClick(front, Qt::Key_F9, Qt::ShiftModifier);
        QVERIFY(ui->output->isChecked());
        QVERIFY(Wanted.OutputWanted);
        QCOMPARE(spy.codes(), QList<int>{CC_SEND_SETPOINTS});
        QVERIFY(spy.sent[0].output);
        // The second toggle switches off and sends again, with the output off.
        QTest::keyClick(front, Qt::Key_F9, Qt::ShiftModifier);
        QVERIFY(!Wanted.OutputWanted);
        QCOMPARE(spy.codes(), (QList<int>{CC_SEND_SETPOINTS, CC_SEND_SETPOINTS}));
        QVERIFY(!spy.sent[1].output);
    }

    // Two other ways of switching on: with the output check setting, and while register B has bit
    // 0x08.
    void outputWithCheckOrProgram()
    {
        unit(false);
        auto *ui = &front->form();
        // The output check setting replaces the set-point send with the check code.
        Settings.OutputCheck = true;
        ui->output->click();
        QCOMPARE(spy.codes(), QList<int>{CC_OUTPUT_CHECK});
        Settings.OutputCheck = false;
        // Register B bit 0x08 in the poll makes a click send CC_OUTPUT_STATE only.
        Publish(1, 0, 0x2000, 0x08);
        spy.sent.clear();
        ui->output->click();
        QCOMPARE(spy.codes(), QList<int>{CC_OUTPUT_STATE});
        // A plain poll at the end.
        Publish(1, 0, 0, 0);
    }

    void outputFollowsUnitAfterReconnect_data()
    {
        // Register A of the first poll after the new session, and whether the output should then
        // be on.
        QTest::addColumn<int>("regA");
        QTest::addColumn<bool>("on");
        QTest::newRow("unit switched off by its watchdog") << 0 << false;
        QTest::newRow("unit still on") << 0x2000 << true;
    }

    // After the session ends, the output button follows the unit's first poll and sends nothing.
    void outputFollowsUnitAfterReconnect()
    {
        QFETCH(int, regA);
        QFETCH(bool, on);
        unit(false);
        auto *ui = &front->form();
        // Switched on before the new session.
        ui->output->click();
        QVERIFY(Wanted.OutputWanted);
        // The session ends and a new one is ready.
        spy.sent.clear();
        // A new fitting clears the wanted output and unchecks the button.
        front->Capabilities->ApplyDeviceCapabilities();
        QVERIFY(!Wanted.OutputWanted);
        QVERIFY(!ui->output->isChecked());
        // The first poll of the new session sets the button and the wanted output to the unit's
        // state, without sending.
        Publish(1, 0, regA);
        front->WMFrontEvent(FE_POLL_DONE, 0);
        QCOMPARE(ui->output->isChecked(), on);
        QCOMPARE(Wanted.OutputWanted.load(), on);
        QVERIFY(spy.sent.isEmpty());   // nothing switched by the program
        // The next set-point carries the unit's state.
        enter(ui->volted, "3", Qt::ShiftModifier);
        // The next direct set-point send carries the output state that was taken from the unit.
        QCOMPARE(spy.sent.last().output, on);
        // Set back at the end.
        ui->output->setChecked(false);
    }

    // Alt with a letter moves the focus to the matching set-point edit; Alt+M shows the manual
    // tab.
    void keyboardActions()
    {
        unit(true);
        auto *ui = &front->form();
        // Key events reach the window's shortcuts only while it is the active window.
        front->activateWindow();
        ui->tabInfo->setCurrentWidget(ui->Tabcurve);
        // Each letter paired with the edit that should get the focus.
        struct {
            Qt::Key key;
            QWidget *focus;
        } cases[] = {
            {Qt::Key_V, ui->volted},   {Qt::Key_A, ui->amped},     {Qt::Key_W, ui->watted},
            {Qt::Key_N, ui->negamped}, {Qt::Key_E, ui->negwatted},
        };
        for (const auto &c : cases) {
            // The focus is moved off the edits each time, so every letter has to move it itself.
            ui->statv->setFocus();
            // The key goes to the focused widget, or to the window when none has the focus.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : front, c.key, Qt::AltModifier);
            QCOMPARE(QApplication::focusWidget(), c.focus);
        }
        // The letter E of the last case must not end up in the sink power edit as typed text.
        QCOMPARE(ui->negwatted->text().contains('e'), false);
        ui->tabInfo->setCurrentWidget(ui->Tabcurve);
        // The curve tab is shown first, so that Alt+M has a tab to change.
        QTest::keyClick(ui->volted, Qt::Key_M, Qt::AltModifier);
        QCOMPARE(ui->tabInfo->currentWidget(), ui->Tabmanual);
    }

    // ---------------------------------------------------------------------
    void ioGroups()
    {
        // Each click flips one bit of the wanted outputs, relays or sink settings and sends that
        // group.
        unit(false);
        auto *ui = &front->form();
        // Zeroed so the bit sums below start from nothing.
        Wanted.DioOutWanted = 0;
        Wanted.IsoRelays = 0;
        // Item 2 is bit 2, value 4; a second click clears it.
        ui->outsgb->item(2)->click();
        QCOMPARE(Wanted.DioOutWanted.load(), 4);
        ui->outsgb->item(2)->click();
        QCOMPARE(Wanted.DioOutWanted.load(), 0);
        // Relays 1 and 3 give 2 + 8 = 10.
        ui->relaygb->item(1)->click();
        ui->relaygb->item(3)->click();
        QCOMPARE(Wanted.IsoRelays.load(), 10);
        QCOMPARE(spy.codes(),
                 (QList<int>{CC_SEND_DIGITAL_OUTPUTS, CC_SEND_DIGITAL_OUTPUTS, CC_SEND_RELAYS, CC_SEND_RELAYS}));
        // Outputs "1A" .. "1H OUT" in the first row, inputs "1a" .. "1h IN"
        // under them.
        ui->tabInfo->setCurrentWidget(ui->TabSheet1);
        QCoreApplication::processEvents();
        // Eight columns: outputs 0..7 in the first row and inputs 8..15 each below its output.
        QCOMPARE(ui->outsgb->columns(), 8);
        for (int k = 0; k < 8; ++k) {
            QCOMPARE(ui->outsgb->item(k)->y(), ui->outsgb->item(0)->y());
            QCOMPARE(ui->outsgb->item(8 + k)->x(), ui->outsgb->item(k)->x());
            QVERIFY(ui->outsgb->item(8 + k)->y() > ui->outsgb->item(k)->y());
        }
        // The last output caption carries the OUT suffix.
        QCOMPARE(ui->outsgb->item(7)->text(), QString("1H OUT"));
        spy.sent.clear();
        // Set without sending, so the four clicks below count from zero.
        for (int i = 0; i < 4; ++i)
            ui->powersinkgb->setChecked(i, false);
        // Boxes 0 and 3 give 1 + 8 = 9, with one send per click.
        ui->powersinkgb->item(0)->click();
        ui->powersinkgb->item(3)->click();
        QCOMPARE(Wanted.SinkSettings.load(), 9);
        QCOMPARE(spy.codes(), (QList<int>{CC_SEND_SINK, CC_SEND_SINK}));
    }

    // On a -CP- unit the sink boxes sit in NegGB, and each click still sends the sink settings.
    void sinkBoxesOnCp()
    {
        unit(true);
        auto *ui = &front->form();
        // Unticked without sending, so the bit sums below start from zero.
        ui->rsdPsCb->setChecked(false);
        ui->outPsCb->setChecked(false);
        spy.sent.clear();
        // interPsCb adds 4, and rsdPsCb then adds 2, giving 6.
        ui->interPsCb->click();
        QCOMPARE(Wanted.SinkSettings.load(), 4);
        ui->rsdPsCb->click();
        QCOMPARE(Wanted.SinkSettings.load(), 6);
        QCOMPARE(spy.codes(), (QList<int>{CC_SEND_SINK, CC_SEND_SINK}));
    }
};

// Builds the Qt test runner that creates the application and runs every private slot above in
// order.
QTEST_MAIN(TestFrontAreas)
#include "tst_front_areas.moc"
