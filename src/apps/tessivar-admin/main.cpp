// tessivar-admin: creates vaults.
//   tessivar-admin init "<connection string>" --admin <login> --password <password> [--call-name <name>]
//                       [--category <description>]... [--category-level <level>]

#include "data/Vault.h"
#include "platform/Failure.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessivar-admin"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Creates a Tessivar vault with its first administrator."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("init"), QStringLiteral("Create a vault."));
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
    const QCommandLineOption categoryLevel(QStringLiteral("category-level"),
                                           QStringLiteral("Security level of the first categories (default 1: seen "
                                                          "by level-1 users only)."),
                                           QStringLiteral("level"), QStringLiteral("1"));
    parser.addOptions({admin, password, callName, category, categoryLevel});
    parser.process(app);

    // Each thing that is missing or wrong is named, before the usage line.
    const QStringList arguments = parser.positionalArguments();
    QStringList problems;
    if (arguments.isEmpty())
        problems << QStringLiteral("the command \"init\" is missing");
    else if (arguments[0] != QLatin1String("init"))
        problems << QStringLiteral("unknown command \"%1\"; the only command is \"init\"").arg(arguments[0]);
    if (arguments.size() == 1)
        problems << QStringLiteral("the connection string is missing");
    else if (arguments.size() > 2)
        problems << QStringLiteral("too many arguments (put a connection string with spaces in double quotes)");
    if (!parser.isSet(admin))
        problems << QStringLiteral("the option --admin <login> is missing");
    if (!parser.isSet(password))
        problems << QStringLiteral("the option --password <password> is missing");
    if (!problems.isEmpty()) {
        for (const QString& problem : problems)
            err << "tessivar-admin: " << problem << '\n';
        err << "usage: tessivar-admin init \"<connection string>\" --admin <login> --password <password> "
               "[--call-name <name>] [--category <description>]... [--category-level <level>]\n";
        return 2;
    }

    try {
        const data::ConnectionSettings settings = data::ConnectionSettings::parse(arguments[1]);
        bool levelOk = false;
        const int level = parser.value(categoryLevel).toInt(&levelOk);
        if (!levelOk || level < 1 || level > 32767)
            throw platform::Failure(QStringLiteral("The category level \"%1\" is not a number from 1 to 32767.")
                                        .arg(parser.value(categoryLevel)));
        QList<data::FirstCategory> categories;
        for (const QString& description : parser.values(category))
            categories.append({description, level});
        data::initVault(settings, {parser.value(admin), parser.value(password), parser.value(callName)},
                        categories);
        out << "Created a Tessivar vault with administrator \"" << parser.value(admin) << "\".\n";
        return 0;
    } catch (const platform::Failure& failure) {
        err << "tessivar-admin: " << failure.message() << '\n';
        return 1;
    }
}
