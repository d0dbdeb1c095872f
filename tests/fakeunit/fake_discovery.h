// Fake power supplies answering the discovery search on loopback, as units
// on a LAN would: they listen on 0.0.0.0 at the request port (7024), answer
// every one-byte request with their reply datagram, sent to the requester's
// address at the reply port (7025), and take the configuration datagrams
// addressed to their MAC (DHCP switch with the right access code, static
// address, commit). Every datagram received is recorded with its sender and
// time. Several units share one socket (each answers every request).
//
// Run only inside a private network namespace (OnlyLoopbackNetwork()).
//
//   FakeDiscovery units;
//   units.addUnit(FakeDiscoveryUnit{});   // 00-1A-2B-3C-4D-5E, 192.168.0.151
//   units.start();
//   ...
//   units.configs();                        // configuration datagrams received
#pragma once

#include "core/router.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

struct FakeDiscoveryUnit {
    QByteArray mac = QByteArray::fromHex("001A2B3C4D5E");
    QString ip = QStringLiteral("192.168.0.151");
    QString mask = QStringLiteral("255.255.255.0");
    QString gateway = QStringLiteral("192.168.0.1");
    QByteArray serial = "1234567";                    // at offset 18, at most 13 bytes, zero-padded
    QByteArray userData = "Bench 1";                  // at offset 31, at most 76 bytes, zero-padded
    quint8 dhcp = 1;                                  // byte 107
    int length = 200;                                 // length of the reply datagram
    QString accessCode = QStringLiteral("0000000");   // the code the unit accepts
    // Exactly these bytes as the reply instead of the built one.
    std::optional<QByteArray> raw;
    // Answer the first request only (later requests go unanswered).
    bool answerOnce = false;
    // Answer each request this many milliseconds after it came (0: at once).
    // Units with different delays answer one after the other, as units
    // spread over a network do.
    int replyDelayMs = 0;
};

class FakeDiscovery
{
public:
    struct Received {
        QByteArray bytes;
        QString from;
        quint16 fromPort = 0;
        std::int64_t atMs = 0;   // steady clock, when the datagram arrived (the kernel's stamp)
    };

    explicit FakeDiscovery(quint16 requestPort = 7024, quint16 replyPort = 7025);
    ~FakeDiscovery();
    FakeDiscovery(const FakeDiscovery &) = delete;
    FakeDiscovery &operator=(const FakeDiscovery &) = delete;

    // Adds a unit (also while running); returns its index.
    int addUnit(const FakeDiscoveryUnit &unit);
    FakeDiscoveryUnit unit(int index) const;

    // Binds 0.0.0.0:requestPort (address shared, broadcast on); false when it
    // cannot.
    bool start();
    void stop();

    // One-byte discovery requests and all other datagrams (configuration),
    // in arrival order.
    QList<Received> requests() const;
    QList<Received> configs() const;
    int replies() const { return replies_.load(); }
    void clear();

    // The reply datagram of a unit.
    static QByteArray replyFor(const FakeDiscoveryUnit &unit);
    // Milliseconds of the steady clock (the clock of Received::atMs).
    static std::int64_t nowMs();

private:
    // A reply waiting for its time.
    struct Pending {
        std::int64_t dueMs = 0;
        QByteArray bytes;
        QString to;
    };

    void serve();
    void take(const QByteArray &datagram, const QString &from, quint16 fromPort, std::int64_t atMs);
    void sendDue();
    void sendReply(const QByteArray &bytes, const QString &to);

    const quint16 requestPort_;
    const quint16 replyPort_;
    mutable std::mutex lock_;
    QList<FakeDiscoveryUnit> units_;
    QList<int> answered_;
    QList<Received> requests_;
    QList<Received> configs_;
    QList<Pending> pending_;   // serving thread only, in due order
    std::atomic<int> replies_{0};
    int m_fd = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// True when this process sees no network interface but loopback ones (a
// private network namespace): the only place where tests may broadcast.
bool OnlyLoopbackNetwork();

// Stands in for the discovery window: registered as hDiscovery, records every
// notification with the text that travels with it (the log line, or the hex
// dump line as the window would show it).
class DiscoveryNoteRecorder : public MessageReceiver
{
public:
    struct Note {
        int code;
        qintptr param;
        QString text;
    };
    void handleMessage(int msg, qintptr wParam, qintptr lParam) override;
    // The texts of the log lines and hex dumps, in order.
    QStringList lines() const;
    int count(int code) const;

    QList<Note> notes;
    ReceiverRegistration registration;
};
