#include "app/wiring.h"

#include "link/comm_window.h"
#include "panel/front_settings.h"
#include "panel/front_window.h"

#include <QPointer>

void WireWindows(TPsuFrontpF *front, Tpsucomf *comm)
{
    if (!comm)
        return;
    const QPointer<TPsuFrontpF> main(front);
    comm->hooks.SaveSettings = [main] {
        if (main)
            main->Configuration->SaveSettings();
    };
    comm->hooks.SetMainTitle = [main](const QString &title) {
        if (main)
            main->setWindowTitle(title);
    };
}
