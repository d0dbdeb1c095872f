// The recording area's one call per shown poll, made without the main
// window: the poll's voltage, shown current, digital-output pattern and the
// two status registers each reach their place in the log file's interval and
// in the measurement files' sample; the sample only when it is wanted.
#include "core/shared_state.h"
#include "core/toolkit.h"
#include "panel/front_recording.h"
#include "panel/front_services.h"
#include "recording/sample_buffer.h"

#include <QLabel>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace {

// The window as the recording area sees it.
class StandInServices : public FrontServices
{
public:
    void SetStatusText(const QString &text) override { statusTexts << text; }
    int ConnectTag() const override { return connectTag; }
    void ShowTaskbarValues(const QString &) override {}
    QWidget *DialogParent() override { return nullptr; }

    int connectTag = 1;
    QStringList statusTexts;
};

}   // namespace

class TestFrontRecordingPoll : public QObject
{
    Q_OBJECT

    // Destroyed in reverse: the area before the widgets it binds.
    std::unique_ptr<QWidget> m_window;
    StandInServices m_services;
    std::unique_ptr<FrontRecording> m_area;

    void make(int connectTag)
    {
        m_area.reset();
        m_window = std::make_unique<QWidget>();
        FrontRecording::Widgets widgets;
        widgets.frontstb = new TStatusLine(m_window.get());
        widgets.outindpan = new TPanel(m_window.get());
        widgets.selprgl = new QLabel(m_window.get());
        m_services.connectTag = connectTag;
        m_area = std::make_unique<FrontRecording>(nullptr, m_services, widgets);
        m_area->SessionReady();   // as on FE_SESSION_READY: the first flush is due later
    }

private slots:
    void cleanup()
    {
        m_area.reset();
        m_window.reset();
        Settings.SaveMeasEvery = -1;
    }

    void pollReachesIntervalAndSample_data()
    {
        QTest::addColumn<double>("volt");
        QTest::addColumn<double>("amp");
        QTest::addColumn<int>("dioPattern");
        QTest::addColumn<int>("regA");
        QTest::addColumn<int>("regB");
        QTest::addColumn<quint32>("status");
        QTest::newRow("every value differs") << 12.5 << 0.75 << 0x2A << 0x0003 << 0x0102 << quint32(0x01020003u);
        QTest::newRow("negative current, register B high")
            << 5.0 << -0.25 << 0x81 << 0x2000 << 0xFFFF << quint32(0xFFFF2000u);
    }

    void pollReachesIntervalAndSample()
    {
        QFETCH(double, volt);
        QFETCH(double, amp);
        QFETCH(int, dioPattern);
        QFETCH(int, regA);
        QFETCH(int, regB);
        QFETCH(quint32, status);
        Settings.SaveMeasEvery = 0;
        make(1);

        m_area->TakePoll(volt, amp, dioPattern, regA, regB);

        const LogInterval &in = m_area->logInterval();
        QCOMPARE(in.Count, std::int64_t(1));
        QCOMPARE(in.VMax, volt);
        QCOMPARE(in.VMin, volt);
        QCOMPARE(in.AMax, amp);
        QCOMPARE(in.AMin, amp);
        QCOMPARE(in.Flags, dioPattern << 16);
        const SampleCollector &samples = m_area->recorder()->samples();
        QCOMPARE(samples.size(), 1);
        QCOMPARE(samples.at(0).Status, status);
        QCOMPARE(samples.at(0).Volt, volt);
        QCOMPARE(samples.at(0).Amp, amp);
    }

    // The interval takes every shown poll; the sample is stored only while
    // measurement files are wanted and a unit is connected.
    void sampleOnlyWhenWanted_data()
    {
        QTest::addColumn<int>("saveMeasEvery");
        QTest::addColumn<int>("connectTag");
        QTest::addColumn<int>("stored");
        QTest::newRow("wanted, connected") << 0 << 1 << 2;
        QTest::newRow("switched off") << -1 << 1 << 0;
        QTest::newRow("not connected") << 0 << 2 << 0;
    }

    void sampleOnlyWhenWanted()
    {
        QFETCH(int, saveMeasEvery);
        QFETCH(int, connectTag);
        QFETCH(int, stored);
        Settings.SaveMeasEvery = saveMeasEvery;
        make(connectTag);

        m_area->TakePoll(10.0, 1.0, 0x01, 1, 0);
        m_area->TakePoll(11.0, 2.0, 0x02, 0, 0);

        const LogInterval &in = m_area->logInterval();
        QCOMPARE(in.Count, std::int64_t(2));
        QCOMPARE(in.VMax, 11.0);
        QCOMPARE(in.VMin, 10.0);
        QCOMPARE(in.ASum, 3.0);
        QCOMPARE(in.Flags, 0x02 << 16);
        QCOMPARE(m_area->recorder()->samples().size(), stored);
    }
};

QTEST_MAIN(TestFrontRecordingPoll)
#include "tst_front_recording_poll.moc"
