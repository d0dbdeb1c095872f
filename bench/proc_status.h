// Reading the kernel's per-process and per-thread status files
// (/proc/<pid>/status, /proc/<pid>/task/<tid>/status) in the benchmarks.
#pragma once

#include <QByteArray>

// The number after key ("voluntary_ctxt_switches:" ...) in a status file's
// text; 0 when the key is missing.
inline long long StatusField(const QByteArray &status, const char *key)
{
    const int at = status.indexOf(key);
    if (at < 0)
        return 0;
    const int end = status.indexOf('\n', at);
    return status.mid(at + int(qstrlen(key)), end - at - int(qstrlen(key))).trimmed().toLongLong();
}
