#include "core/dialogs.h"

#include "core/router.h"
#include "core/shared_state.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>

void ShowWarningBox(const QString &text)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() != app->thread()) {
        // A writer thread reports here: the box is made on the GUI thread,
        // and the thread goes on without waiting for the user. The router
        // marks the hand-over of the text for the thread checker.
        Router::postCall([text] { ShowWarningBox(text); });
        return;
    }
    // An empty title would be replaced by the application's name on X11; a
    // blank keeps the title bar empty.
    const QString title = Windows->WindowTitle.isEmpty() ? QStringLiteral(" ") : Windows->WindowTitle;
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
