// Dialogue helpers shared by the windows.
#pragma once

#include <QString>

// Modal warning box with an OK button and the title Windows.WindowTitle. Called on
// another thread, it hands the box to the GUI thread and returns at once.
void ShowWarningBox(const QString &text);
