/*
 * Shared helpers for the admin commands: parsing each command line with a common help option and
 * checks on the count of positional arguments, opening a vault's data module, reading a password,
 * logging in, finding a category, checking level numbers and printing JSON. openVault must run
 * first, since logIn, logInAdministrator and findCategory read the user and category tables it
 * opens. logIn leaves the user's row current, and logInAdministrator reads that row for its level
 * check before applying the level-1 category filter.
 */
#include "Command.h"

#include "data/DataModule.h"
#include "platform/Failure.h"

#include <QJsonDocument>

#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace admintool {

bool parseCommandLine(QCommandLineParser& parser, const CommandLine& line, const QString& usage,
                      qsizetype minPositional, qsizetype maxPositional)
{
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    parser.addOption(help);
    // An unknown option or a missing option value ends the command with Qt's error text as a
    // UsageError.
    if (!parser.parse(line.arguments))
        throw UsageError{parser.errorText()};
    if (parser.isSet(help)) {
        // section from index 2 drops Qt's first two lines, where its own usage line stands, so the
        // command's usage takes their place.
        line.out << "usage: " << usage << "\n\n" << parser.helpText().section(QLatin1Char('\n'), 2);
        return false;
    }
    const qsizetype count = parser.positionalArguments().size();
    if (count < minPositional)
        throw UsageError{QStringLiteral("missing arguments")};
    // The first surplus argument is named; for example, with a maximum of 1 and the arguments cs,
    // My, Files, the error names My.
    if (count > maxPositional)
        throw UsageError{QStringLiteral("unexpected argument \"%1\" (put a value with spaces in double quotes)")
                             .arg(parser.positionalArguments().value(maxPositional))};
    return true;
}

std::unique_ptr<data::TDataModule1> openVault(const QString& connectionString)
{
    auto dm = std::make_unique<data::TDataModule1>();
    dm->adoConKorrimad.setConnectionString(connectionString);
    dm->adoConKorrimad.open();
    // The tables are opened only after the connection, and the login and category helpers read
    // these two tables.
    dm->adotUser.open();
    dm->adotCategory.open();
    return dm;
}

QString readPassword(const QString& variable, const QString& prompt)
{
    // A set variable wins even when its value is empty, so scripts never reach the prompt.
    if (qEnvironmentVariableIsSet(qPrintable(variable)))
        return qEnvironmentVariable(qPrintable(variable));
    if (!isatty(STDIN_FILENO))
        throw platform::Failure(QStringLiteral("No password: set %1 or run the command on a terminal.").arg(variable));
    // The prompt goes to standard error, which leaves standard output for the command's results.
    std::fputs(qPrintable(prompt), stderr);
    std::fflush(stderr);
    termios saved{};
    // Echo is turned off only when the terminal settings could be read, and those same settings
    // are restored once the line has been read.
    const bool quiet = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        silent.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    std::string typed;
    std::getline(std::cin, typed);
    if (quiet)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // This newline ends the prompt line, because the Enter key was not echoed while echo was off.
    std::fputc('\n', stderr);
    return QString::fromStdString(typed);
}

int logIn(data::TDataModule1& dm, const QString& login)
{
    const QString password =
        readPassword(QStringLiteral("TESSIVAR_PASSWORD"), QStringLiteral("Password of %1: ").arg(login));
    // The same answer for an unknown login as for a wrong password, as at the login window.
    if (!dm.locateUser(login) || dm.adotUser.text(QStringLiteral("User_Password")) != password)
        throw platform::Failure(QStringLiteral("User Name or Password invalid."));
    return dm.adotUser.value(QStringLiteral("User_ID")).toInt();
}

QCommandLineOption loginOption()
{
    return {QStringLiteral("user"),
            QStringLiteral("Login of the user who does this (password from TESSIVAR_PASSWORD or a prompt)."),
            QStringLiteral("login")};
}

int logInAdministrator(data::TDataModule1& dm, const QCommandLineParser& parser, const QCommandLineOption& user)
{
    if (!parser.isSet(user))
        throw UsageError{QStringLiteral("the option --user <login> is missing")};
    const int id = logIn(dm, parser.value(user));
    // Only level 1 passes; a level-2 user with the right password logs in and is then refused.
    if (dm.adotUser.value(QStringLiteral("User_Security_Level")).toInt() != 1)
        throw platform::Failure(QStringLiteral("Only Security Level 1 can access Administration."));
    dm.applyCategoryFilter(1);
    return id;
}

void findCategory(data::TDataModule1& dm, const QString& description)
{
    const QString field = QStringLiteral("Category_Description");
    // An exact match wins, and any letter case is tried only when there is none, so "finance"
    // finds "Finance" if no "finance" exists.
    if (!dm.adotCategory.locate(field, description) &&
        !dm.adotCategory.locate(field, description, data::LocateOption::CaseInsensitive))
        throw platform::Failure(
            QStringLiteral("There is no category \"%1\" among those the user may see.").arg(description));
}

int levelValue(const QString& option, const QString& text)
{
    bool ok = false;
    const int level = text.toInt(&ok);
    // For example, "0", "40000" and "2a" are all refused.
    if (!ok || level < 1 || level > 32767)
        throw UsageError{QStringLiteral("--%1: \"%2\" is not a number from 1 to 32767").arg(option, text)};
    return level;
}

void printJson(QTextStream& out, const QJsonArray& items)
{
    // The compact form keeps the whole array on one line, which is then ended by a newline.
    out << QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact)) << '\n';
}

} // namespace admintool
