// The command-line option parser.
//
// An option is an argument longer than one character that starts with '-'.
// "-l" is the short form, "--left" the long form; a long form carries its
// value after '=', a short form takes the next argument unless there is none
// or it starts with a dash. The letter is looked for first, then the long
// name; of several occurrences the last counts. Unknown arguments are ignored.
#pragma once

#include <QString>
#include <QStringList>

class CommandLine
{
public:
    // args: the arguments without the program name, copied before the
    // application object could remove any.
    explicit CommandLine(QStringList args);

    bool hasOption(QChar letter, const QString &longName) const;
    QString optionValue(QChar letter, const QString &longName) const;

    const QStringList &arguments() const { return m_args; }

private:
    int findShort(QChar letter) const;
    int findLong(const QString &longName) const;

    QStringList m_args;
};

// Options of the program that the start-up applies, parsed from a command line.
struct StartOptions {
    QString left, upper, address, port, title, bar;
    bool fast = false, barGiven = false, noconnect = false, connect = false;
    bool discovery = false, search = false;

    static StartOptions parse(const CommandLine &cl);
};

// The value of -l / -u: the integer, or 10 when it is not one.
int PositionOptionValue(const QString &value);

// The command line of this run (a copy taken before the application object
// could remove arguments).
void SetProgramCommandLine(const QStringList &args);
const CommandLine &ProgramCommandLine();

// The command-line help (536 characters).
extern const char *const UsageText;
