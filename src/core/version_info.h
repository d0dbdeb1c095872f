// Texts that identify the program: its description and version, fixed when
// the program is built.
#pragma once

#include <QString>

QString GetFileDescription();
QString GetFileVersion();
