#pragma once

#include <QCommandLineParser>
#include <QJsonArray>
#include <QStringList>
#include <QTextStream>

#include <memory>

namespace data {
class TDataModule1;
}

namespace admintool {

// Exit statuses: scripts tell a refused command line from a failed run.
inline constexpr int exitSuccess = 0;
inline constexpr int exitFailure = 1;
inline constexpr int exitUsage = 2;

// A command's view of the program: its own arguments (after the command
// words), where to print, and whether standard input/error are terminals.
struct CommandLine {
    QStringList arguments; // the program name first, as QCommandLineParser expects
    QTextStream& out;
    QTextStream& err;
};

// Thrown for a command line that cannot run; its message names the bad argument.
struct UsageError {
    QString message;
};

// Parses the command's options; prints its help on --help. Throws UsageError
// for an unknown option or a wrong count of positional arguments.
// Returns false when help was printed (the command is done).
bool parseCommandLine(QCommandLineParser& parser, const CommandLine& line, const QString& usage,
                      qsizetype minPositional, qsizetype maxPositional);

// The connected data module of the vault the connection string names.
std::unique_ptr<data::TDataModule1> openVault(const QString& connectionString);

// Logs `login` in as the login window does, with the password from
// TESSIVAR_PASSWORD or a prompt on a terminal. Returns the user's id; throws
// platform::Failure when the password is unknown or wrong. The user's row
// is current on adotUser afterwards.
int logIn(data::TDataModule1& dm, const QString& login);
// Makes the category with this description current on adotCategory (as
// filtered for the user): the exact spelling first, else in any letter case.
// Throws platform::Failure naming it when there is none.
void findCategory(data::TDataModule1& dm, const QString& description);

// The --user <login> option of the commands that log in.
QCommandLineOption loginOption();
// Logs the --user in and requires level 1, as the program's administration
// does; all categories are then visible. Returns the user's id.
int logInAdministrator(data::TDataModule1& dm, const QCommandLineParser& parser, const QCommandLineOption& user);

// A password from `variable`, or typed without echo on a terminal after
// `prompt`; throws platform::Failure when there is neither.
QString readPassword(const QString& variable, const QString& prompt);

// A level option as a number from 1 to 32767; throws UsageError naming it.
int levelValue(const QString& option, const QString& text);

void printJson(QTextStream& out, const QJsonArray& items);

int runInit(const CommandLine& line);
int runUser(const CommandLine& line);
int runCategory(const CommandLine& line);
int runImport(const CommandLine& line);
int runList(const CommandLine& line);
int runHistory(const CommandLine& line);
int runVerify(const CommandLine& line);

} // namespace admintool
