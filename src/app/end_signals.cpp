#include "app/end_signals.h"

#include "core/router.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The pipe's ends; the handler reads only the write end.
int pipeFds[2] = {-1, -1};
volatile std::sig_atomic_t writeFd = -1;

constexpr int EndSignalNumbers[] = {SIGTERM, SIGHUP, SIGINT};

extern "C" void OnEndSignal(int signo)
{
    // Nothing but a write: the number fits one byte. A full pipe (signals
    // nobody reads any more) loses the byte, which is harmless.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signo);
    const int fd = writeFd;
    if (fd >= 0) {
        const ssize_t n = ::write(fd, &byte, 1);
        (void)n;
    }
    errno = saved;
}

}   // namespace

bool EndSignals::InstallHandlers()
{
    if (writeFd >= 0)
        return true;
    if (::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
        std::perror("vardix: no pipe for the end signals");
        return false;
    }
    writeFd = pipeFds[1];
    for (const int signo : EndSignalNumbers) {
        struct sigaction old {};
        if (::sigaction(signo, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;   // started ignored (nohup): left so
        struct sigaction sa {};
        sa.sa_handler = OnEndSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        if (::sigaction(signo, &sa, nullptr) != 0)
            std::perror("vardix: end signal handler");
    }
    return true;
}

EndSignals::EndSignals(std::function<void(int)> end, QObject *parent) : QObject(parent), m_end(std::move(end))
{
    if (!InstallHandlers())
        return;
    m_notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readPipe(); });
}

EndSignals::~EndSignals()
{
    // The handlers and the pipe stay: a signal from now on only fills the
    // pipe, which nobody reads.
    delete m_notifier;
}

QString EndSignals::SignalName(int signo)
{
    switch (signo) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    case SIGINT:
        return QStringLiteral("SIGINT");
    default:
        return QString::number(signo);
    }
}

void EndSignals::readPipe()
{
    unsigned char bytes[64];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], bytes, sizeof bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i) {
            const int signo = bytes[i];
            if (m_ending) {
                // The end runs (or the program ends by other means): it is
                // not cut short.
                ++m_ignored;
                std::fprintf(stderr, "vardix: %s while ending: ignored\n", qPrintable(SignalName(signo)));
                std::fflush(stderr);
                continue;
            }
            m_ending = true;
            m_first = signo;
            std::fprintf(stderr, "vardix: %s: ending the session\n", qPrintable(SignalName(signo)));
            std::fflush(stderr);
            // The end processes events while it waits: a further signal
            // comes back here and finds m_ending set.
            if (m_end)
                Router::guarded([this, signo] { m_end(signo); });
        }
    }
}
