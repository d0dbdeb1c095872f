// Hand-overs from worker threads to the GUI thread through the router: a
// posted call runs on the GUI thread in posting order with the messages and
// sees what the worker wrote before it posted; a synchronised call whose
// event is dropped unhandled returns false to its caller. In the
// ThreadSanitizer build each case also proves that the checker follows the
// hand-over (a report ends the test with the checker's exit code).
#include "core/router.h"
#include "core/shared_state.h"

#include <QCoreApplication>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace {

class Recorder : public MessageReceiver
{
public:
    void handleMessage(int msg, qintptr wParam, qintptr lParam) override
    {
        (void)msg;
        (void)lParam;
        order << QStringLiteral("message %1").arg(wParam);
    }
    QStringList order;
};

// Plain data, written by the worker without a lock before it hands over.
struct Payload {
    int number = 0;
    QString text;
};

}   // namespace

class TestRouter : public QObject
{
    Q_OBJECT
private slots:
    void postedCallRunsOnTheGuiThreadInOrder()
    {
        Recorder recorder;
        ReceiverRegistration registration;
        const Handle h = registration.registerReceiver(&recorder);
        auto payload = std::make_unique<Payload>();
        Payload *p = payload.get();
        QThread *guiThread = QThread::currentThread();
        std::atomic<bool> ranOnGui{false};
        std::atomic<bool> posted{false};
        std::atomic<bool> release{false};
        std::atomic<bool> sent{false};

        QThread *worker = QThread::create([&] {
            Router::postMessage(h, WM_FRONT_EVENT, 1, 0);
            p->number = 42;
            p->text = QStringLiteral("from the worker");
            // Only plain data rides along: a shared string's atomic count
            // would order the two threads by itself.
            const bool ok = Router::postCall([&recorder, &ranOnGui, guiThread, p] {
                ranOnGui.store(QThread::currentThread() == guiThread, std::memory_order_relaxed);
                recorder.order << QStringLiteral("call %1 ").arg(p->number) + p->text;
            });
            Router::postMessage(h, WM_FRONT_EVENT, 2, 0);
            posted.store(ok, std::memory_order_relaxed);
            sent.store(true, std::memory_order_relaxed);
            // The worker lives on while the GUI thread runs the call: its
            // end must not be what orders the call after its writes.
            while (!release.load(std::memory_order_relaxed))
                QThread::msleep(1);
        });
        worker->start();
        // All three are queued before the GUI thread delivers them straight
        // from its queue, as a wait for a worker does, without reading the
        // event loop's wake-up: only the call's own event orders them after
        // the worker's writes (relaxed flags order nothing for the thread
        // checker).
        QElapsedTimer t;
        t.start();
        while (!sent.load(std::memory_order_relaxed) && t.elapsed() < 10000)
            QThread::msleep(1);
        QCoreApplication::sendPostedEvents();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.order.size(), 3, 10000);
        release.store(true, std::memory_order_relaxed);
        QVERIFY(worker->wait(10000));
        delete worker;
        QVERIFY(posted.load());
        QCOMPARE(recorder.order, (QStringList{QStringLiteral("message 1"), QStringLiteral("call 42 from the worker"),
                                              QStringLiteral("message 2")}));
        QVERIFY(ranOnGui.load());
    }

    void postedCallWithoutFunctionIsRefused() { QVERIFY(!Router::postCall(std::function<void()>())); }

    void batchDeliversEachMessageInOrder()
    {
        // A batch from a worker arrives as its messages one by one, in the
        // order added, between what was posted before and after it, with
        // each message's own code and number; a full batch posts itself.
        struct Numbers : MessageReceiver {
            void handleMessage(int msg, qintptr wParam, qintptr lParam) override
            {
                seen << QStringLiteral("%1:%2:%3").arg(msg).arg(wParam).arg(lParam);
            }
            QStringList seen;
        } numbers;
        ReceiverRegistration registration;
        const Handle h = registration.registerReceiver(&numbers);
        const Handle mainBefore = hMain.exchange(h);
        std::atomic<bool> emptyRefused{false};
        QThread *worker = QThread::create([h, &emptyRefused] {
            Router::postMessage(h, WM_FRONT_EVENT, 1, 10);
            Router::FrontBatch batch;
            batch.add(2, 20);
            batch.add(3, 30);
            batch.add(4, 40);
            batch.post();
            emptyRefused = !batch.post();   // nothing left
            for (int i = 5; i <= 10; ++i)   // more than one batch holds
                batch.add(i, i * 10);
            batch.post();
            Router::postMessage(h, WM_FRONT_EVENT, 11, 110);
        });
        worker->start();
        QVERIFY(worker->wait(10000));
        delete worker;
        QVERIFY(emptyRefused.load());
        QStringList expected;
        for (int i = 1; i <= 11; ++i)
            expected << QStringLiteral("%1:%2:%3").arg(int(WM_FRONT_EVENT)).arg(i).arg(i * 10);
        QTRY_COMPARE_WITH_TIMEOUT(numbers.seen, expected, 10000);
        hMain = mainBefore;

        const Router::Message one{WM_FRONT_EVENT, 1, 1};
        QVERIFY(!Router::postMessages(h, &one, 0));
        QVERIFY(!Router::postMessages(0, &one, 1));
    }

    void batchMessagesAreHandledOneByOne()
    {
        // A handler that throws loses only its own message; a handler that
        // closes its window (unregisters) gets none of the rest.
        struct Fragile : MessageReceiver {
            void handleMessage(int, qintptr wParam, qintptr) override
            {
                seen << int(wParam);
                if (wParam == 1)
                    throw std::runtime_error("first handler fails");
                if (wParam == 3)
                    registration.release();
            }
            QList<int> seen;
            ReceiverRegistration registration;
        } fragile;
        const Handle h = fragile.registration.registerReceiver(&fragile);
        QStringList reported;
        Router::setExceptionReporter([&reported](const QString &text) { reported << text; });
        const Router::Message batch[] = {{WM_FRONT_EVENT, 1, 0},
                                         {WM_FRONT_EVENT, 2, 0},
                                         {WM_FRONT_EVENT, 3, 0},
                                         {WM_FRONT_EVENT, 4, 0}};
        QVERIFY(Router::postMessages(h, batch, 4));
        QTRY_COMPARE_WITH_TIMEOUT(fragile.seen, (QList<int>{1, 2, 3}), 10000);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(fragile.seen, (QList<int>{1, 2, 3}));
        QCOMPARE(reported, QStringList{QStringLiteral("first handler fails")});
        Router::setExceptionReporter({});
    }

    void syncCallDroppedUnhandledReturnsFalse()
    {
        // The GUI thread discards every posted event without handling it
        // until the worker's call has come back: its event is freed
        // unhandled, on the GUI thread, and its caller learns that it did
        // not run.
        std::atomic<int> result{-1};
        std::atomic<bool> ran{false};
        QThread *worker = QThread::create([&] {
            const bool ok = Router::syncCall([&ran] { ran = true; });
            result = ok ? 1 : 0;
        });
        worker->start();
        QElapsedTimer t;
        t.start();
        while (result.load() < 0 && t.elapsed() < 20000) {
            QCoreApplication::removePostedEvents(nullptr, 0);
            QThread::msleep(1);
        }
        QVERIFY(worker->wait(10000));
        delete worker;
        QCOMPARE(result.load(), 0);
        QVERIFY(!ran);
    }
};

QTEST_GUILESS_MAIN(TestRouter)
#include "tst_router.moc"
