/*
 * Creates a new vault from the command line. QCommandLineParser reads the connection string, the
 * first administrator and any first categories, the code checks them, and data::initVault receives
 * them. All argument problems are gathered and printed together with the usage line, ending with
 * exitUsage. The category level is checked before initVault is called. A platform::Failure from
 * parsing the connection string, from the level check or from creating the vault is caught here
 * and ends with exitFailure. On success one confirmation line goes to standard output.
 */
#include "Command.h"

#include "data/Vault.h"
#include "platform/Failure.h"

#include <limits>

namespace admintool {

int runInit(const CommandLine& line)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("connection"),
                                 QStringLiteral("Connection string, e.g. \"Provider=SQLite;Data Source=vault.db\"."));
    const QCommandLineOption admin(QStringLiteral("admin"), QStringLiteral("Login name of the first administrator."),
                                   QStringLiteral("login"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("Password of the administrator."),
                                      QStringLiteral("password"));
    const QCommandLineOption callName(QStringLiteral("call-name"),
                                      QStringLiteral("Display name of the administrator (default: the login)."),
                                      QStringLiteral("name"));
    const QCommandLineOption category(QStringLiteral("category"),
                                      QStringLiteral("A first category of the vault (may be given more than once)."),
                                      QStringLiteral("description"));
    // The default "1" means value(categoryLevel) is never empty, so the level check below always
    // has text to parse even without --category-level.
    const QCommandLineOption categoryLevel(QStringLiteral("category-level"),
                                           QStringLiteral("Security level of the first categories (default 1: seen "
                                                          "by level-1 users only)."),
                                           QStringLiteral("level"), QStringLiteral("1"));
    parser.addOptions({admin, password, callName, category, categoryLevel});
    const QString usage =
        QStringLiteral("tessivar-admin init \"<connection string>\" --admin <login> --password <password> "
                       "[--call-name <name>] [--category <description>]... [--category-level <level>]");
    // The command checks its positional arguments itself, to name each problem.
    if (!parseCommandLine(parser, line, usage, 0, std::numeric_limits<qsizetype>::max()))
        return exitSuccess;

    // Each thing that is missing is named, before the usage line.
    QStringList problems;
    // Exactly one positional argument is accepted; a connection string split by the shell on its
    // spaces shows up as several, hence the hint about double quotes.
    if (parser.positionalArguments().isEmpty())
        problems << QStringLiteral("the connection string is missing");
    else if (parser.positionalArguments().size() > 1)
        problems << QStringLiteral("too many arguments (put a connection string with spaces in double quotes)");
    if (!parser.isSet(admin))
        problems << QStringLiteral("the option --admin <login> is missing");
    if (!parser.isSet(password))
        problems << QStringLiteral("the option --password <password> is missing");
    // Every collected problem is printed before returning, so one run names a missing connection
    // string, --admin and --password together rather than one at a time.
    if (!problems.isEmpty()) {
        for (const QString& problem : problems)
            line.err << "tessivar-admin: " << problem << '\n';
        line.err << "usage: " << usage << '\n';
        return exitUsage;
    }

    try {
        const data::ConnectionSettings settings = data::ConnectionSettings::parse(parser.positionalArguments()[0]);
        // toInt sets levelOk to false for text such as "high", so both a non-number and a number
        // outside 1..32767 get the same message; for example "0" parses but fails level < 1.
        bool levelOk = false;
        const int level = parser.value(categoryLevel).toInt(&levelOk);
        if (!levelOk || level < 1 || level > 32767)
            throw platform::Failure(QStringLiteral("The category level \"%1\" is not a number from 1 to 32767.")
                                        .arg(parser.value(categoryLevel)));
        // Every --category gets the same level; with no --category the list stays empty and
        // initVault is called with no first categories.
        QList<data::FirstCategory> categories;
        for (const QString& description : parser.values(category))
            categories.append({description, level});
        // An unset --call-name passes an empty string, since QCommandLineParser::value returns an
        // empty string for an option without a default.
        data::initVault(settings, {parser.value(admin), parser.value(password), parser.value(callName)}, categories);
        line.out << "Created a Tessivar vault with administrator \"" << parser.value(admin) << "\".\n";
        return exitSuccess;
    } catch (const platform::Failure& failure) {
        line.err << "tessivar-admin: " << failure.message() << '\n';
        return exitFailure;
    }
}

} // namespace admintool
