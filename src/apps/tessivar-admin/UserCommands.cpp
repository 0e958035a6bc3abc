// tessivar-admin user add|edit|list: the user administration window's work,
// through the same procedures, so the rules and the log are the same.

#include "Command.h"

#include "admin/operations/AdminOperations.h"
#include "data/DataModule.h"
#include "platform/Failure.h"

#include <QJsonObject>

namespace admintool {
namespace {

// One option object is shared by the list, add and edit parsers and handed to logInAdministrator,
// so that function reads the same --user option each parser registered.
const QCommandLineOption userOption = loginOption();

// The login window types only lower-case letters: a capital could never log in.
void refuseCapitals(const QString& what, const QString& text)
{
    // Comparing with the lower-cased copy refuses any upper-case letter while letting digits and
    // punctuation through: "Cy" differs from "cy" and is refused, "cy2" passes.
    if (text != text.toLower())
        throw platform::Failure(
            QStringLiteral("The %1 must be given in lower case: the login window types only lower-case letters.")
                .arg(what));
}

// The password comes from TESSIVAR_NEW_PASSWORD or a prompt; the tests expect a run with neither
// the variable nor a terminal to fail with a message naming TESSIVAR_NEW_PASSWORD. Upper-case
// passwords are refused after reading.
QString newPassword()
{
    const QString password =
        readPassword(QStringLiteral("TESSIVAR_NEW_PASSWORD"), QStringLiteral("Password of the new or changed user: "));
    refuseCapitals(QStringLiteral("password"), password);
    return password;
}

// Requires exactly one positional argument, the connection string, and lists only after the
// administrator login has gone through, so a refused login prints nothing.
int listUsers(const CommandLine& line)
{
    QCommandLineParser parser;
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Print a JSON array instead of lines."));
    parser.addOptions({userOption, json});
    parser.addPositionalArgument(QStringLiteral("connection"), QStringLiteral("Connection string of the vault."));
    if (!parseCommandLine(parser, line, QStringLiteral("tessivar-admin user list \"<cs>\" --user <login> [--json]"), 1,
                          1))
        return exitSuccess;
    auto dm = openVault(parser.positionalArguments()[0]);
    logInAdministrator(*dm, parser, userOption);

    // Passwords are never printed.
    data::TableDataset& users = dm->adotUser;
    QJsonArray items;
    for (users.first(); !users.eof(); users.next()) {
        const QString login = users.text(QStringLiteral("User_Name"));
        const QString callName = users.text(QStringLiteral("User_Call_Name"));
        // The level is read as a number so the JSON output carries it as a number ("level":1), not
        // as text.
        const int level = users.value(QStringLiteral("User_Security_Level")).toInt();
        const QString department = users.text(QStringLiteral("User_Department"));
        // In JSON mode the rows are gathered and printed once as a single array after the loop; in
        // line mode each row is printed as it is read, and an empty department leaves a trailing
        // tab.
        if (parser.isSet(json))
            items.append(QJsonObject{{QStringLiteral("login"), login},
                                     {QStringLiteral("name"), callName},
                                     {QStringLiteral("level"), level},
                                     {QStringLiteral("department"), department}});
        else
            line.out << login << '\t' << callName << '\t' << level << '\t' << department << '\n';
    }
    if (parser.isSet(json))
        printJson(line.out, items);
    return exitSuccess;
}

// Serves both add and edit: add takes one positional argument and the --login option, while edit
// takes a second positional argument (the user to change) and --new-password.
int addOrEditUser(const CommandLine& line, bool adding)
{
    QCommandLineParser parser;
    const QCommandLineOption login(QStringLiteral("login"), QStringLiteral("Login name of the new user."),
                                   QStringLiteral("login"));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("Display name (call name)."),
                                  QStringLiteral("name"));
    const QCommandLineOption level(QStringLiteral("level"), QStringLiteral("Security level, 1 the highest."),
                                   QStringLiteral("level"));
    const QCommandLineOption department(QStringLiteral("department"), QStringLiteral("Department."),
                                        QStringLiteral("department"));
    const QCommandLineOption changePassword(
        QStringLiteral("new-password"),
        QStringLiteral("Change the password (from TESSIVAR_NEW_PASSWORD or a prompt)."));
    parser.addPositionalArgument(QStringLiteral("connection"), QStringLiteral("Connection string of the vault."));
    QString usage;
    if (adding) {
        parser.addOptions({userOption, login, name, level, department});
        usage = QStringLiteral("tessivar-admin user add \"<cs>\" --user <login> --login <new login> --name <name> "
                               "--level <level> [--department <department>]\n"
                               "The new user's password comes from TESSIVAR_NEW_PASSWORD or a prompt.");
    } else {
        parser.addOptions({userOption, name, level, department, changePassword});
        parser.addPositionalArgument(QStringLiteral("login"), QStringLiteral("Login name of the user to change."));
        usage = QStringLiteral("tessivar-admin user edit \"<cs>\" <login> --user <login> [--name <name>] "
                               "[--level <level>] [--department <department>] [--new-password]");
    }
    // The minimum and maximum positional counts are equal, so add needs exactly one argument and
    // edit exactly two.
    if (!parseCommandLine(parser, line, usage, adding ? 1 : 2, adding ? 1 : 2))
        return exitSuccess;
    if (adding) {
        // Missing required options become a UsageError, which main reports with the usage hint;
        // the message uses the option's first name, for example "the option --level is missing".
        // --department stays optional.
        for (const QCommandLineOption& required : {login, name, level})
            if (!parser.isSet(required))
                throw UsageError{QStringLiteral("the option --%1 is missing").arg(required.names().constFirst())};
    }
    // levelValue is called only for its check, and its result is dropped. It runs before the vault
    // is opened, so a level such as "high" is refused without touching the vault.
    if (parser.isSet(level))
        levelValue(QStringLiteral("level"), parser.value(level));

    auto dm = openVault(parser.positionalArguments()[0]);
    // The id returned by the login is passed to insertUser and updateUser as savedBy.
    const int savedBy = logInAdministrator(*dm, parser, userOption);
    admin::UserAdministration users(*dm);
    if (adding) {
        // The login check throws a platform::Failure after the administrator has logged in, so a
        // capital login ends with exitFailure, not exitUsage. The new password is read only after
        // this check.
        refuseCapitals(QStringLiteral("login name"), parser.value(login));
        const admin::UserEntry entry{parser.value(name), parser.value(login), newPassword(), parser.value(level),
                                     parser.value(department)};
        // If insertUser throws, for example because the login is taken, cancel undoes the started
        // insert and the exception goes on to main's handler.
        users.beginInsert();
        try {
            users.insertUser(entry, savedBy);
        } catch (...) {
            users.cancel();
            throw;
        }
        line.out << "Added user \"" << entry.userName << "\".\n";
        return exitSuccess;
    }

    const QString target = parser.positionalArguments()[1];
    // The fields below are read from adotUser's current row, so this relies on locateUser leaving
    // the dataset on the found user.
    if (!dm->locateUser(target))
        throw platform::Failure(QStringLiteral("There is no user with the login \"%1\".").arg(target));
    data::TableDataset& table = dm->adotUser;
    // The entry starts from the stored values and the current password, so every option left unset
    // keeps what the user already has.
    admin::UserEntry entry{table.text(QStringLiteral("User_Call_Name")), table.text(QStringLiteral("User_Name")),
                           users.currentPassword(), table.text(QStringLiteral("User_Security_Level")),
                           table.text(QStringLiteral("User_Department"))};
    if (parser.isSet(name))
        entry.callName = parser.value(name);
    if (parser.isSet(level))
        entry.securityLevel = parser.value(level);
    if (parser.isSet(department))
        entry.department = parser.value(department);
    if (parser.isSet(changePassword))
        entry.password = newPassword();
    // Same pattern as the insert: a refusal from updateUser cancels the edit before the exception
    // is rethrown.
    users.beginEdit();
    try {
        users.updateUser(entry, savedBy);
    } catch (...) {
        users.cancel();
        throw;
    }
    line.out << "Changed user \"" << target << "\".\n";
    return exitSuccess;
}

} // namespace

// Argument 0 is the program name and argument 1 the action, because main has already removed the
// word "user". Removing the action as well gives each parser the program name followed by the
// action's own arguments; for example [prog, add, cs, ...] becomes [prog, cs, ...].
int runUser(const CommandLine& line)
{
    const QString action = line.arguments.value(1);
    QStringList rest = line.arguments;
    rest.removeAt(1);
    const CommandLine sub{rest, line.out, line.err};
    if (action == QLatin1String("list"))
        return listUsers(sub);
    if (action == QLatin1String("add"))
        return addOrEditUser(sub, true);
    if (action == QLatin1String("edit"))
        return addOrEditUser(sub, false);
    // This help applies only when --help comes right after "user"; "user add --help" reaches that
    // action's parser instead.
    if (action == QLatin1String("--help") || action == QLatin1String("-h")) {
        line.out << "usage: tessivar-admin user add|edit|list \"<cs>\" --user <login> ...\n"
                    "Run \"tessivar-admin user <action> --help\" for an action's options.\n";
        return exitSuccess;
    }
    // QStringList::value(1) gives an empty string when no action was typed, which picks the
    // "missing" message.
    throw UsageError{action.isEmpty() ? QStringLiteral("the action (add, edit or list) is missing")
                                      : QStringLiteral("unknown action \"%1\"; use add, edit or list").arg(action)};
}

} // namespace admintool
