// tessivar-admin category add|edit|list: the category administration
// window's work, through the same procedures.

#include "Command.h"

#include "admin/operations/AdminOperations.h"
#include "data/DataModule.h"
#include "platform/Failure.h"

#include <QJsonObject>

namespace admintool {
namespace {

// Built once for the whole file and shared by list, add and edit, so each of their parsers offers
// the same --user option.
const QCommandLineOption userOption = loginOption();

int listCategories(const CommandLine& line)
{
    QCommandLineParser parser;
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Print a JSON array instead of lines."));
    parser.addOptions({userOption, json});
    parser.addPositionalArgument(QStringLiteral("connection"), QStringLiteral("Connection string of the vault."));
    // Exactly one positional argument, the connection string, is allowed; a false result means
    // --help was printed, which counts as success.
    if (!parseCommandLine(parser, line, QStringLiteral("tessivar-admin category list \"<cs>\" --user <login> [--json]"),
                          1, 1))
        return exitSuccess;
    auto dm = openVault(parser.positionalArguments()[0]);
    // Besides checking the user, this applies the category filter for level 1, so the loop below
    // walks every category that filter leaves.
    logInAdministrator(*dm, parser, userOption);

    data::TableDataset& categories = dm->adotCategory;
    QJsonArray items;
    for (categories.first(); !categories.eof(); categories.next()) {
        const QString description = categories.text(QStringLiteral("Category_Description"));
        const int level = categories.value(QStringLiteral("Category_Security_Level")).toInt();
        // With --json the rows are gathered and printed once, as a single array after the loop;
        // otherwise each row is printed at once as a tab-separated line of description and level.
        if (parser.isSet(json))
            items.append(QJsonObject{{QStringLiteral("description"), description}, {QStringLiteral("level"), level}});
        else
            line.out << description << '\t' << level << '\n';
    }
    if (parser.isSet(json))
        printJson(line.out, items);
    return exitSuccess;
}

int addOrEditCategory(const CommandLine& line, bool adding)
{
    QCommandLineParser parser;
    const QCommandLineOption level(QStringLiteral("level"),
                                   QStringLiteral("Security level: users of this level or a higher one (a smaller "
                                                  "number) see the category."),
                                   QStringLiteral("level"));
    const QCommandLineOption description(QStringLiteral("description"), QStringLiteral("The new description."),
                                         QStringLiteral("description"));
    parser.addOptions({userOption, level, description});
    parser.addPositionalArgument(QStringLiteral("connection"), QStringLiteral("Connection string of the vault."));
    QString usage;
    if (adding) {
        usage = QStringLiteral(
            "tessivar-admin category add \"<cs>\" --user <login> --description <description> --level <level>");
    } else {
        parser.addPositionalArgument(QStringLiteral("category"), QStringLiteral("Description of the category."));
        usage = QStringLiteral("tessivar-admin category edit \"<cs>\" <description> --user <login> "
                               "[--description <new description>] [--level <level>]");
    }
    // Add takes only the connection string; edit also takes the description of the category to
    // change, so both of its bounds are 2.
    if (!parseCommandLine(parser, line, usage, adding ? 1 : 2, adding ? 1 : 2))
        return exitSuccess;
    // Add needs both values, because a new category has no stored row to fall back on; edit lets
    // either one be left out.
    if (adding) {
        for (const QCommandLineOption& required : {description, level})
            if (!parser.isSet(required))
                throw UsageError{QStringLiteral("the option --%1 is missing").arg(required.names().constFirst())};
    }
    // Called only for its check: a level outside 1 to 32767 throws UsageError before the vault is
    // opened, and the entry keeps the option's text.
    if (parser.isSet(level))
        levelValue(QStringLiteral("level"), parser.value(level));

    auto dm = openVault(parser.positionalArguments()[0]);
    // The returned id is passed on as the user who saved the change.
    const int savedBy = logInAdministrator(*dm, parser, userOption);
    admin::CategoryAdministration categories(*dm);
    if (adding) {
        const admin::CategoryEntry entry{parser.value(description), parser.value(level)};
        categories.beginInsert();
        // On any exception the insert begun above is cancelled before the error is rethrown, so
        // the administration object does not stay in insert mode.
        try {
            categories.insertCategory(entry, savedBy);
        } catch (...) {
            categories.cancel();
            throw;
        }
        line.out << "Added category \"" << entry.description << "\".\n";
        return exitSuccess;
    }

    const QString target = parser.positionalArguments()[1];
    // Makes the matching row current, trying the exact spelling first and then any letter case; it
    // throws when there is no match.
    findCategory(*dm, target);
    data::TableDataset& table = dm->adotCategory;
    // The entry starts from the current row, so an option that is left out keeps its stored value;
    // for example, edit with only --level 3 keeps the description and sets the level to 3.
    admin::CategoryEntry entry{table.text(QStringLiteral("Category_Description")),
                               table.text(QStringLiteral("Category_Security_Level"))};
    if (parser.isSet(description))
        entry.description = parser.value(description);
    if (parser.isSet(level))
        entry.securityLevel = parser.value(level);
    categories.beginEdit();
    // As with the insert, a failed update is cancelled before the exception goes on.
    try {
        categories.updateCategory(entry, savedBy);
    } catch (...) {
        categories.cancel();
        throw;
    }
    // The message names the category as it was given on the command line, not its new description.
    line.out << "Changed category \"" << target << "\".\n";
    return exitSuccess;
}

} // namespace

int runCategory(const CommandLine& line)
{
    // value(1) gives an empty string when no action follows, and that reaches the missing-action
    // error below.
    const QString action = line.arguments.value(1);
    QStringList rest = line.arguments;
    // The action word is dropped, and element 0, the program name, stays first for
    // QCommandLineParser; for example, [prog, list, cs] becomes [prog, cs].
    rest.removeAt(1);
    const CommandLine sub{rest, line.out, line.err};
    if (action == QLatin1String("list"))
        return listCategories(sub);
    if (action == QLatin1String("add"))
        return addOrEditCategory(sub, true);
    if (action == QLatin1String("edit"))
        return addOrEditCategory(sub, false);
    // Only help given in place of an action is handled here; help that follows an action goes to
    // that action's own parser.
    if (action == QLatin1String("--help") || action == QLatin1String("-h")) {
        line.out << "usage: tessivar-admin category add|edit|list \"<cs>\" --user <login> ...\n"
                    "Run \"tessivar-admin category <action> --help\" for an action's options.\n";
        return exitSuccess;
    }
    throw UsageError{action.isEmpty() ? QStringLiteral("the action (add, edit or list) is missing")
                                      : QStringLiteral("unknown action \"%1\"; use add, edit or list").arg(action)};
}

} // namespace admintool
