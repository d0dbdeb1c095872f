/*
 * Gathers the program's version texts, build facts and machine facts into one AboutFacts record,
 * and renders that record as the About text. GatherAboutFacts only copies what the SystemInfo
 * calls return, and passes the notice and usage texts through unchanged. AboutText reads nothing
 * but the record, so it can also render a record filled in by hand.
 */
#include "panel/about_text.h"

#include "core/system_info.h"

AboutFacts GatherAboutFacts(const QString &noticeText, const QString &usageText)
{
    using namespace SystemInfo;
    AboutFacts f;
    f.fileDescription = GetFileDescription();
    f.fileVersion = GetFileVersion();
    f.compiledDate = GetCompiledDate();
    f.companyName = GetCompanyName();
    f.legalCopyright = GetLegalCopyright();
    f.legalTrademarks = GetLegalTrademarks();
    f.toolkitVersion = GetLCLVersion();
    f.compilerInfo = GetCompilerInfo();
    f.targetInfo = GetTargetInfo();
    f.widgetSet = GetWidgetSet();
    f.buildLibc = GetBuildLibcVersion();
    f.buildFlags = GetBuildFlags();
    const UnameFacts u = GetUname();
    f.sysName = u.sysname;
    f.machine = u.machine;
    f.kernelRelease = u.release;
    const MachineFacts m = DetectMachine();
    f.cpuLabel = m.cpuLabel;
    f.machineModel = m.machineModel;
    f.osName = GetOsName();
    f.libcVersion = GetLibcVersion();
    f.desktopName = GetDesktopName();
    f.sessionType = GetSessionType();
    f.noticeText = noticeText;
    f.usageText = usageText;
    return f;
}

QString AboutText(const AboutFacts &f)
{
    const QChar lf = u'\n';
    QString t;
    // left(253) keeps the description and its two line feeds within 255 characters; a
    // 300-character description becomes 253 + 2 = 255, and a shorter one is kept whole.
    t += f.fileDescription.left(253) + lf + lf;
    t += QStringLiteral("Version:") + lf;
    t += f.fileVersion + QStringLiteral(" Build ") + f.compiledDate + lf;
    t += f.companyName + lf;
    t += f.legalCopyright + lf;
    t += f.legalTrademarks + lf + lf;
    t += QStringLiteral("Compiled:") + lf;
    t += f.toolkitVersion + QStringLiteral(", ") + f.compilerInfo + QStringLiteral(", ") + f.targetInfo + lf;
    t += QStringLiteral("Widget: ") + f.widgetSet + QStringLiteral(", ") + QStringLiteral("libc: ") + f.buildLibc + lf;
    t += f.buildFlags + lf + lf;
    t += QStringLiteral("Machine: ") + f.sysName + u' ' + f.machine + lf;
    t += f.cpuLabel + u' ' + f.machineModel + lf;
    t += QStringLiteral("Kernel: ") + f.kernelRelease + QStringLiteral(", ") + f.osName + QStringLiteral(", libc: ")
         + f.libcVersion + lf;
    t += f.desktopName + QStringLiteral(" @ ") + f.sessionType + lf + lf;
    // No line feed is added here, so this relies on noticeText ending with its own; the usage text
    // is appended exactly as given.
    t += f.noticeText + f.usageText;
    return t;
}
