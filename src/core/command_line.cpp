/*
 * Parses the stored argument list. findShort and findLong scan from the end, so the last
 * occurrence wins, and optionValue takes a value from the next argument or after '='.
 * StartOptions::parse gathers all the start-up options into one struct, and PositionOptionValue
 * turns -l/-u text into an int with 10 as the fallback. The list lives in a function-local static
 * that SetProgramCommandLine replaces and ProgramCommandLine returns, so it must be set before it
 * is parsed.
 */
#include "core/command_line.h"

#include <charconv>
#include <string>

CommandLine::CommandLine(QStringList args) : m_args(std::move(args)) {}

static bool isOption(const QString &arg)
{
    return arg.size() > 1 && arg.startsWith(QLatin1Char('-'));
}

int CommandLine::findShort(QChar letter) const
{
    const QString wanted = QStringLiteral("-") + letter;
    // Only an exact match counts, so a glued value such as "-l50" is not found as the short form
    // of l.
    for (int i = m_args.size() - 1; i >= 0; --i) {
        if (m_args.at(i) == wanted)
            return i;
    }
    return -1;
}

int CommandLine::findLong(const QString &longName) const
{
    for (int i = m_args.size() - 1; i >= 0; --i) {
        const QString &arg = m_args.at(i);
        // Plain values and a lone "-" are skipped. Both "--left=5" and "--left" give the name
        // "left".
        if (!isOption(arg) || !arg.startsWith(QLatin1String("--")))
            continue;
        const int eq = arg.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? arg.mid(2) : arg.mid(2, eq - 2);
        if (name == longName)
            return i;
    }
    return -1;
}

bool CommandLine::hasOption(QChar letter, const QString &longName) const
{
    return findShort(letter) >= 0 || findLong(longName) >= 0;
}

QString CommandLine::optionValue(QChar letter, const QString &longName) const
{
    int i = findShort(letter);
    // The short form is checked before the long one, so "--left=7 -l 5" yields 5. With "-l -5" the
    // next argument starts with a dash, the value is empty, and the position falls back to 10.
    if (i >= 0) {
        if (i + 1 < m_args.size() && !m_args.at(i + 1).startsWith(QLatin1Char('-')))
            return m_args.at(i + 1);
        return QString();
    }
    i = findLong(longName);
    if (i >= 0) {
        const QString &arg = m_args.at(i);
        const int eq = arg.indexOf(QLatin1Char('='));
        return eq < 0 ? QString() : arg.mid(eq + 1);
    }
    return QString();
}

StartOptions StartOptions::parse(const CommandLine &cl)
{
    StartOptions o;
    o.left = cl.optionValue(QLatin1Char('l'), QStringLiteral("left"));
    o.upper = cl.optionValue(QLatin1Char('u'), QStringLiteral("upper"));
    o.address = cl.optionValue(QLatin1Char('a'), QStringLiteral("address"));
    o.port = cl.optionValue(QLatin1Char('p'), QStringLiteral("port"));
    o.title = cl.optionValue(QLatin1Char('t'), QStringLiteral("title"));
    o.fast = cl.hasOption(QLatin1Char('f'), QStringLiteral("fast"));
    // Kept apart from the value so that a bare "-b" still counts as given. ColorByName then gets
    // empty text and returns clDefault.
    o.barGiven = cl.hasOption(QLatin1Char('b'), QStringLiteral("bar"));
    o.bar = cl.optionValue(QLatin1Char('b'), QStringLiteral("bar"));
    o.noconnect = cl.hasOption(QLatin1Char('n'), QStringLiteral("noconnect"));
    o.connect = cl.hasOption(QLatin1Char('c'), QStringLiteral("connect"));
    o.discovery = cl.hasOption(QLatin1Char('d'), QStringLiteral("discovery"));
    o.search = cl.hasOption(QLatin1Char('s'), QStringLiteral("search"));
    return o;
}

int PositionOptionValue(const QString &value)
{
    const std::string s = value.toStdString();
    int v = 0;
    const char *first = s.data();
    const char *last = s.data() + s.size();
    // One sign at most: from_chars takes a '-' itself, so a '+' is skipped
    // only when a digit follows ("+-5" is not a number).
    if (first != last && *first == '+' && last - first > 1 && first[1] >= '0' && first[1] <= '9')
        ++first;
    auto [ptr, ec] = std::from_chars(first, last, v);
    // Empty, partial ("5x") or out-of-range text gives 10. "+7" gives 7, while "+-5" keeps its '+'
    // and fails in from_chars, giving 10.
    if (ec != std::errc() || ptr != last || first == last)
        return 10;
    return v;
}

static CommandLine &programCommandLineStorage()
{
    // A function-local static exists on first use, whatever order static objects are initialised
    // in.
    static CommandLine cl{QStringList()};
    return cl;
}

void SetProgramCommandLine(const QStringList &args)
{
    programCommandLineStorage() = CommandLine(args);
}

const CommandLine &ProgramCommandLine()
{
    return programCommandLineStorage();
}

const char *const UsageText = "Command line options: \n"
                              " -t  application \"title\"\n"
                              " -a  ip \"address\" of device\n"
                              " -p  TCP \"port\" of device\n"
                              " -c  connect on startup\n"
                              " -n  do not autoconnect on startup\n"
                              " -l  left position of window\n"
                              " -u  upper position of window\n"
                              " -f  fast reading mode\n"
                              " -d  show PSU Discovery window after start\n"
                              " -b  colour of bar for identification, decimal numeric value, $hex or colour name \n"
                              "     in *PUD use \"B:yellow\" to use colour stored  in the PSU\n"
                              " -s  show PSU Discovery and Start searching for units\n"
                              " -v  show file version\n"
                              "\n"
                              "vardixe.exe -a 192.168.0.151";
