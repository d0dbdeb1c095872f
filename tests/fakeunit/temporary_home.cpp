// Every test and benchmark process runs with a home folder of its own, made
// before main() and removed at the end: the shared state's folders (and so
// the settings file, data and program files) never reach the real user's.
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

struct TemporaryHome {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/vardix-home-XXXXXX")};
    TemporaryHome()
    {
        if (!dir.isValid()) {
            std::fprintf(stderr, "No temporary home folder: %s\n", qPrintable(dir.errorString()));
            std::abort();
        }
        qputenv("HOME", QFile::encodeName(dir.path()));
    }
};

const TemporaryHome home;

}   // namespace
