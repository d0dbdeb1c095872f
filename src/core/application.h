// The application object: an exception that leaves an event handler is
// shown to the user and the event loop goes on.
#pragma once

#include <QApplication>

class VardixApplication : public QApplication
{
public:
    VardixApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Keeps the decimal separator '.' whatever the environment's locale says.
void ForceDecimalPoint();
// Writes text to the standard output as UTF-8 and flushes it at once.
void WriteStdout(const QString &text);
