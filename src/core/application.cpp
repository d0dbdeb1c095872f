#include "core/application.h"

#include "core/router.h"

#include <QLocale>
#include <clocale>
#include <exception>

VardixApplication::VardixApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    ForceDecimalPoint();
}

bool VardixApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        Router::reportException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        Router::reportException(QStringLiteral("Unknown exception"));
    }
    return false;
}

void ForceDecimalPoint()
{
    std::setlocale(LC_NUMERIC, "C");
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(c);
}
