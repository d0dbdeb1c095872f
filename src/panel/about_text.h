// The About text: fifteen lines built from the program's version texts, its
// build facts and the facts of the machine it runs on.
#pragma once

#include <QString>

struct AboutFacts {
    QString fileDescription;
    QString fileVersion;
    QString compiledDate;
    QString companyName;
    QString legalCopyright;
    QString legalTrademarks;
    QString toolkitVersion;   // "Qt 6.4.2"
    QString compilerInfo;
    QString targetInfo;
    QString widgetSet;
    QString buildLibc;   // the C library the program was built against
    QString buildFlags;
    QString sysName;   // uname: system name
    QString machine;   // uname: hardware name
    QString cpuLabel;
    QString machineModel;
    QString kernelRelease;
    QString osName;
    QString libcVersion;   // the C library running now
    QString desktopName;
    QString sessionType;
    QString noticeText;   // ends with its own line feed
    QString usageText;
};

// The facts of this program and machine now (the machine model is read
// anew on every call).
AboutFacts GatherAboutFacts(const QString &noticeText, const QString &usageText);

// The text, each line ending with a line feed:
//  1 description (cut so that it and its two line feeds stay within 255
//    characters), an empty line; 2 "Version:"; 3 version " Build " date;
//  4 company; 5 copyright; 6 trademarks, an empty line; 7 "Compiled:";
//  8 toolkit ", " compiler ", " target; 9 "Widget: " set ", libc: " build
//  libc; 10 build flags, an empty line; 11 "Machine: " system " " machine;
//  12 CPU label " " model; 13 "Kernel: " release ", " OS ", libc: " libc;
//  14 desktop " @ " session, an empty line; 15 notice, then the usage text.
QString AboutText(const AboutFacts &f);
