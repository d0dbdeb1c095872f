// Reader of the unit's web status page: one short HTTP request on a worker
// thread, the page's temperature, fan speed, mains voltage, uptime and
// indicator flags picked out, and one line of text handed back.
//
// The page functions (cleaning and extraction) are plain functions on bytes;
// WebStatusReader runs the requests. Its worker touches no window: log lines
// and results reach the hooks on the thread that created the reader, in the
// order the worker produced them.
//
//   WebStatusReader reader({log, publish}, &WebPollTicks);
//   reader.start(hostText, WebPort, IsPscEth);   // CC_WEB_STATUS
//   reader.releaseSocket();                      // at a disconnect
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace WebStatus {

// The request on the wire: the request line and two line feeds, no headers,
// no carriage return (43 bytes).
QByteArray RequestBytes();

// Log lines of the reader.
inline constexpr const char *ConflictText = "Web communication socket Conflict.";
inline constexpr const char *CreatedText = "Web communication socket created.";
// "Web communication socket error: " followed by the code in decimal.
QString ErrorText(int code);

// The received pieces joined the way the reader joins them: each piece
// followed by ";" (an empty piece gives ";" alone).
QByteArray JoinPieces(const QList<QByteArray> &pieces);

// Cleaning, each step replacing every occurrence in one left-to-right pass:
// two blanks by one (twice), CR by ";", LF by ";", ";;" by ";".
QByteArray CleanPage(const QByteArray &text);

// The value after a tag: in the 100 bytes starting at the tag (at the start
// of the text when the tag is absent), the 20 bytes starting at "<value>"
// (their start when absent); the value is what stands between "<value>" and
// the first "</value>" in those 20 bytes, empty when there is none. Values
// of more than five bytes therefore come out empty.
QByteArray TagValue(const QByteArray &cleaned, const QByteArray &tag);

// The uptime: in the 160 bytes from "<onlinetime>", the 60 bytes from
// "<printas>"; what stands between "<printas>" and "</printas>" (at most 41
// bytes, empty when the closing mark is not among the 60).
QByteArray Uptime(const QByteArray &cleaned);

// -1 when "<indicators>" is absent or starts within the first 10 bytes;
// otherwise 1 (SYSERR) + 2 (ETH) + 4 (INTERF) for each flag that starts
// anywhere after the 10th byte (also when it stands within the first 10 bytes
// as well). The flags are searched in the whole text, not only in the block.
std::int32_t Indicators(const QByteArray &cleaned);

// "Temp: " t "°C  Fan: " f " rpm  Mains: " v " VAC  Uptime:" u (UTF-8),
// without control and format characters (PlainOutsideText). At most
// StatusLineMaxLength characters: the values are at most 5, 5, 5 and 41
// bytes.
inline constexpr int StatusLineMaxLength = 41 + 3 * 5 + 41;
QString StatusLine(const QByteArray &temp, const QByteArray &fan, const QByteArray &vac, const QByteArray &uptime);

// What one request hands over. indicators is empty when the request failed
// (the last indicators stay as they were).
struct Result {
    QString text;
    std::optional<std::int32_t> indicators;
    std::int32_t error = 0;
};

// A page as received (pieces already joined) to the result of a request.
Result ResultFromPage(const QByteArray &joined);
// The result of a failed connect.
Result ResultFromError(int code);

}   // namespace WebStatus

// Bounds of one request. The first three are the dialogue with the unit;
// the caps end a page that never ends.
struct WebStatusLimits {
    int firstWaitMs = 2000;        // wait for the first piece
    int pauseMs = 100;             // pause before each further read
    int moreWaitMs = 100;          // wait for a further piece
    int maxBytes = 256 * 1024;     // size cap of a page
    int maxReadMs = 5000;          // time cap of the whole read
    int connectTimeoutMs = 5000;   // connect time-out
    int sendTimeoutMs = 2000;      // a server that takes not even the request
};

// Both run on the thread that created the reader (the GUI thread).
struct WebStatusHooks {
    std::function<void(const QString &line)> log;
    // Store the result and notify the main window (FE_WEB_STATUS).
    std::function<void(const WebStatus::Result &result)> publish;
};

class WebStatusReader
{
public:
    using Limits = WebStatusLimits;
    using Hooks = WebStatusHooks;

    // pollTicks (may be null) is set to 0 when a request starts.
    explicit WebStatusReader(Hooks hooks, std::atomic<std::uint32_t> *pollTicks = nullptr, Limits limits = Limits());
    // Asks running workers to stop without waiting for them; hooks that have
    // not run yet are dropped, and pollTicks is no longer touched.
    ~WebStatusReader();
    WebStatusReader(const WebStatusReader &) = delete;
    WebStatusReader &operator=(const WebStatusReader &) = delete;

    // Starts one request on a new worker thread; nothing for a PSC-ETH unit
    // (returns false then). Host and port are taken now.
    bool start(const QString &host, const QString &port, bool isPscEth = false);

    // Releases the socket object now, or, while a request runs, when that
    // request ends.
    void releaseSocket();

    bool busy() const;
    bool hasSocket() const;
    int runningWorkers() const;
    // Waits (without processing events) until no worker runs; false after ms.
    bool waitIdle(int ms) const;

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};
