#include "loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

// Port 0 lets the kernel choose, and getsockname reports the bound port; returns -1 with the
// socket closed when binding or listening fails.
int OpenLoopbackListener(int port, int backlog, int *boundPort)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, backlog) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    if (boundPort)
        *boundPort = ntohs(a.sin_port);
    return fd;
}

// Does nothing when no thread runs; the wake byte ends the thread's poll at once, and the
// descriptors are closed only after the join.
void StopLoopbackServer(std::atomic<bool> &stop, std::thread &thread, int &listenFd, int (&wakePipe)[2])
{
    if (!thread.joinable())
        return;
    stop = true;
    const char c = 'x';
    [[maybe_unused]] ssize_t n = ::write(wakePipe[1], &c, 1);
    thread.join();
    ::close(listenFd);
    ::close(wakePipe[0]);
    ::close(wakePipe[1]);
    listenFd = wakePipe[0] = wakePipe[1] = -1;
}
