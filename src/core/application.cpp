/*
 * Sets the numeric locale to C while the application object is built, before any window formats a
 * number. Exceptions that escape event delivery are passed to Router::reportException.
 */
#include "core/application.h"

#include "core/router.h"

#include <QLocale>
#include <clocale>
#include <cstdio>
#include <exception>

VardixApplication::VardixApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    ForceDecimalPoint();
}

bool VardixApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        // Any exception leaving a handler stops here, so it never unwinds through the event loop.
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        Router::reportException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        Router::reportException(QStringLiteral("Unknown exception"));
    }
    // Reached only after an exception: the event counts as not handled and the loop goes on.
    return false;
}

void ForceDecimalPoint()
{
    std::setlocale(LC_NUMERIC, "C");
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(c);
}

void WriteStdout(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}
