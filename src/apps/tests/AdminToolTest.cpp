// tessivar-admin as scripts run it: every command, its refusals and its exit
// status, on both backends.

#include "data/ConnectionString.h"
#include "data/testing/TestVault.h"
#include "data/testing/VaultInspector.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using data::Provider;
using data::testing::TestVault;

namespace {

// runTool returns a default Outcome when the tool does not finish in time, so exitCode -1 with
// empty output marks a timeout and fails every comparison with a real status.
struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the tool with standard input from a pipe (never a terminal), and the
// passwords given, if any, in the environment.
Outcome runTool(const QStringList& arguments, const QString& password = {}, const QString& newPassword = {})
{
    // Both password variables are removed first, so nothing from the caller's own environment can
    // supply a password to the tool.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("TESSIVAR_PASSWORD"));
    environment.remove(QStringLiteral("TESSIVAR_NEW_PASSWORD"));
    // A null QString (the default) leaves the variable unset, while an empty but non-null string
    // would still set it to empty.
    if (!password.isNull())
        environment.insert(QStringLiteral("TESSIVAR_PASSWORD"), password);
    if (!newPassword.isNull())
        environment.insert(QStringLiteral("TESSIVAR_NEW_PASSWORD"), newPassword);
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(TESSIVAR_ADMIN), arguments);
    // Closing the write channel leaves the tool's standard input as an ended pipe, so the prompt
    // paths see no terminal, as the "no password and no terminal" row relies on.
    tool.closeWriteChannel();
    // A 60-second limit per run; returning {} gives the timeout Outcome.
    if (!tool.waitForFinished(60000))
        return {};
    return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()),
            QString::fromUtf8(tool.readAllStandardError())};
}

// SkipEmptyParts drops the empty piece after the final newline as well as any blank line, so
// "a\nb\n" gives two lines.
QStringList lines(const QString& text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The parent folders are created first; a failing QVERIFY returns from writeFile only, after
// recording the failure for the running test.
void writeFile(const QString& path, const QByteArray& content)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

class AdminToolTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestVault> m_vault;
    // Held by pointer so cleanup can delete the folder, which removes it with its files, and init
    // can make a fresh one for every test row.
    std::unique_ptr<QTemporaryDir> m_files;
    // Connection string of the current row's vault, substituted for "<cs>" by expand.
    QString m_cs;

    // The placeholder "<cs>" in a row's arguments stands for the test's vault,
    // "<files>" for its throwaway folder.
    QStringList expand(QStringList arguments) const
    {
        // The replacement works inside larger arguments too, so "<files>/share" becomes the real
        // folder path followed by "/share".
        for (QString& argument : arguments) {
            argument.replace(QStringLiteral("<cs>"), m_cs);
            argument.replace(QStringLiteral("<files>"), m_files->path());
        }
        return arguments;
    }

private Q_SLOTS:
    // The global rows supply the "provider" column fetched in init, so every test function runs
    // once per backend row.
    void initTestCase_data() { data::testing::addBackendRows(); }

    // A vault with administrator ada (level 1, password "pw") and category
    // Letters (level 1), then clerk bo (level 2, "bo") and Invoices (level 2)
    // added by the tool itself.
    void init()
    {
        // The provider comes from the global row and is passed to SKIP_UNLESS_BACKEND before any
        // vault or folder is made.
        QFETCH_GLOBAL(int, provider);
        SKIP_UNLESS_BACKEND(provider);
        // The vault starts as an empty database; the init command run below is what creates the
        // vault in it.
        m_vault = std::make_unique<TestVault>(Provider(provider), TestVault::Contents::EmptyDatabase);
        m_files = std::make_unique<QTemporaryDir>();
        m_cs = m_vault->connectionString();
        // Uses m_cs directly, since init's arguments contain no placeholder.
        QCOMPARE(runTool({QStringLiteral("init"), m_cs, QStringLiteral("--admin"), QStringLiteral("ada"),
                          QStringLiteral("--password"), QStringLiteral("pw"), QStringLiteral("--category"),
                          QStringLiteral("Letters")})
                     .exitCode,
                 0);
        // ada's password goes in TESSIVAR_PASSWORD and bo's password in TESSIVAR_NEW_PASSWORD.
        const Outcome user = runTool(
            expand({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("<cs>"), QStringLiteral("--user"),
                    QStringLiteral("ada"), QStringLiteral("--login"), QStringLiteral("bo"), QStringLiteral("--name"),
                    QStringLiteral("Bo Clerk"), QStringLiteral("--level"), QStringLiteral("2")}),
            QStringLiteral("pw"), QStringLiteral("bo"));
        // Output is compared exactly, so any extra line from the tool fails the setup.
        QCOMPARE(user.err, QString());
        QCOMPARE(user.out, QStringLiteral("Added user \"bo\".\n"));
        const Outcome category =
            runTool(expand({QStringLiteral("category"), QStringLiteral("add"), QStringLiteral("<cs>"),
                            QStringLiteral("--user"), QStringLiteral("ada"), QStringLiteral("--description"),
                            QStringLiteral("Invoices"), QStringLiteral("--level"), QStringLiteral("2")}),
                    QStringLiteral("pw"));
        QCOMPARE(category.exitCode, 0);
        // Three files in nested folders under share and one file outside it, so the import tests
        // can use a whole tree or a single file.
        writeFile(m_files->filePath(QStringLiteral("share/a.txt")), "alpha");
        writeFile(m_files->filePath(QStringLiteral("share/sub/b.txt")), "beta beta");
        writeFile(m_files->filePath(QStringLiteral("share/sub/deeper/c.pdf")), "%PDF-1.4 c");
        writeFile(m_files->filePath(QStringLiteral("loose.doc")), "loose");
    }

    void cleanup()
    {
        // Both are released after each row, so no test sees another's vault or files.
        m_vault.reset();
        m_files.reset();
    }

    // Rows whose password is null run with no TESSIVAR_PASSWORD at all, showing that the document
    // list and --version need no login.
    void commandsPrintOneLinePerItem_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("output");
        // The administrator created by init is expected with its login as name and department
        // "Administration", and bo's empty department leaves a trailing tab.
        QTest::newRow("user list: login, name, level, department; no password")
            << QStringList{QStringLiteral("user"), QStringLiteral("list"), QStringLiteral("<cs>"),
                           QStringLiteral("--user"), QStringLiteral("ada")}
            << QStringLiteral("pw") << QStringLiteral("ada\tada\t1\tAdministration\nbo\tBo Clerk\t2\t\n");
        // The expected keys are in alphabetical order, the order QJsonObject keeps them in.
        QTest::newRow("user list as JSON")
            << QStringList{QStringLiteral("user"),   QStringLiteral("list"), QStringLiteral("<cs>"),
                           QStringLiteral("--user"), QStringLiteral("ada"),  QStringLiteral("--json")}
            << QStringLiteral("pw")
            << QStringLiteral("[{\"department\":\"Administration\",\"level\":1,\"login\":\"ada\",\"name\":\"ada\"},"
                              "{\"department\":\"\",\"level\":2,\"login\":\"bo\",\"name\":\"Bo Clerk\"}]\n");
        // Invoices comes before Letters even though Letters was created first, so the listing is
        // sorted by description, not by creation.
        QTest::newRow("category list in description order")
            << QStringList{QStringLiteral("category"), QStringLiteral("list"), QStringLiteral("<cs>"),
                           QStringLiteral("--user"), QStringLiteral("ada")}
            << QStringLiteral("pw") << QStringLiteral("Invoices\t2\nLetters\t1\n");
        QTest::newRow("list of a vault without documents prints nothing")
            << QStringList{QStringLiteral("list"), QStringLiteral("<cs>")} << QString() << QString();
        QTest::newRow("version of the full build") << QStringList{QStringLiteral("--version")} << QString()
                                                   << QStringLiteral("tessivar-admin " TESSIVAR_VERSION "\n");
    }

    // Each success row must leave standard error empty, match standard output exactly and exit
    // with 0.
    void commandsPrintOneLinePerItem()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, password);
        QFETCH(QString, output);
        const Outcome outcome = runTool(expand(arguments), password);
        QCOMPARE(outcome.err, QString());
        QCOMPARE(outcome.out, output);
        QCOMPARE(outcome.exitCode, 0);
    }

    // Exit code 2 marks usage errors and 1 marks failures found while working; the message column
    // is a fragment that standard error must contain.
    void refusalsNameTheProblem_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const QString pw = QStringLiteral("pw");
        // The lambda splits only on '|', so an argument with spaces, such as the SQLOLEDB
        // connection string below, stays one argument.
        auto args = [](const char* text) { return QString::fromUtf8(text).split(QLatin1Char('|')); };

        QTest::newRow("no command") << QStringList{} << pw << 2 << QStringLiteral("usage: tessivar-admin <command>");
        QTest::newRow("unknown action") << args("user|frob|<cs>") << pw << 2
                                        << QStringLiteral("unknown action \"frob\"; use add, edit or list");
        // The wording of this message is QCommandLineParser's own error text.
        QTest::newRow("unknown option") << args("list|<cs>|--colour") << pw << 2
                                        << QStringLiteral("Unknown option 'colour'");
        QTest::newRow("user without --user")
            << args("user|list|<cs>") << pw << 2 << QStringLiteral("the option --user <login> is missing");
        // A wrong password and an unknown login get the same message, so the tool's refusal does
        // not tell which one was wrong.
        QTest::newRow("wrong password") << args("user|list|<cs>|--user|ada") << QStringLiteral("nope") << 1
                                        << QStringLiteral("User Name or Password invalid.");
        QTest::newRow("unknown login") << args("category|list|<cs>|--user|zed") << pw << 1
                                       << QStringLiteral("User Name or Password invalid.");
        QTest::newRow("no password and no terminal")
            << args("user|list|<cs>|--user|ada") << QString() << 1
            << QStringLiteral("No password: set TESSIVAR_PASSWORD or run the command on a terminal.");
        QTest::newRow("level 2 administers") << args("category|list|<cs>|--user|bo") << QStringLiteral("bo") << 1
                                             << QStringLiteral("Only Security Level 1 can access Administration.");
        // The level is checked for presence after --login and --name, so this row names only
        // --level.
        QTest::newRow("user add without level") << args("user|add|<cs>|--user|ada|--login|cy|--name|Cy") << pw << 2
                                                << QStringLiteral("the option --level is missing");
        QTest::newRow("level not a number") << args("user|add|<cs>|--user|ada|--login|cy|--name|Cy|--level|high") << pw
                                            << 2 << QStringLiteral("--level: \"high\" is not a number from 1 to 32767");
        // Exit 1 rather than 2: the capital check throws a failure after the login, not a usage
        // error.
        QTest::newRow("capital login") << args("user|add|<cs>|--user|ada|--login|Cy|--name|Cy|--level|2") << pw << 1
                                       << QStringLiteral("The login name must be given in lower case");
        QTest::newRow("login taken, refused by the procedure")
            << args("user|add|<cs>|--user|ada|--login|bo|--name|Bo|--level|2") << pw << 1
            << QStringLiteral("The login name \"bo\" is already in use.");
        QTest::newRow("edit of an unknown user") << args("user|edit|<cs>|zed|--user|ada|--level|2") << pw << 1
                                                 << QStringLiteral("There is no user with the login \"zed\".");
        QTest::newRow("edit of an unknown category") << args("category|edit|<cs>|Memos|--user|ada|--level|2") << pw << 1
                                                     << QStringLiteral("There is no category \"Memos\"");
        // Only the end of the message is matched, since the temporary folder's path differs on
        // each run.
        QTest::newRow("import of a missing file")
            << args("import|<cs>|--user|ada|--category|Letters|<files>/nope") << pw << 2
            << QStringLiteral("/nope\" is neither a file nor a folder");
        QTest::newRow("import without category") << args("import|<cs>|--user|ada|<files>/share") << pw << 2
                                                 << QStringLiteral("the option --category <description> is missing");
        // bo is level 2, so the level-1 category Letters is not among those he may see.
        QTest::newRow("import into a category above the user")
            << args("import|<cs>|--user|bo|--category|Letters|<files>/share") << QStringLiteral("bo") << 1
            << QStringLiteral("There is no category \"Letters\" among those the user may see.");
        QTest::newRow("batch of none") << args("import|<cs>|--user|ada|--category|Letters|--batch|0|<files>/share")
                                       << pw << 2 << QStringLiteral("--batch: \"0\" is not a positive number");
        QTest::newRow("list of an unknown category")
            << args("list|<cs>|--category|Memos") << pw << 1 << QStringLiteral("There is no category \"Memos\"");
        QTest::newRow("history of a word")
            << args("history|<cs>|seven") << pw << 2 << QStringLiteral("\"seven\" is not a document number");
        QTest::newRow("history of a missing document")
            << args("history|<cs>|7") << pw << 1 << QStringLiteral("There is no document number 7.");
        QTest::newRow("unsupported provider") << args("list|Provider=SQLOLEDB.1;Data Source=OFFICE") << pw << 1
                                              << QStringLiteral("The provider \"SQLOLEDB.1\" is not supported");
    }

    void refusalsNameTheProblem()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, password);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // TESSIVAR_NEW_PASSWORD is always set to "np", so rows such as "login taken" get past the
        // password read and fail at the check they name; standard output must stay empty on every
        // refusal.
        const Outcome outcome = runTool(expand(arguments), password, QStringLiteral("np"));
        QVERIFY2(outcome.err.contains(message), qPrintable(outcome.err));
        QCOMPARE(outcome.out, QString());
        QCOMPARE(outcome.exitCode, exitCode);
    }

    void newUserWithoutPasswordIsRefused()
    {
        const Outcome outcome = runTool(
            expand({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("<cs>"), QStringLiteral("--user"),
                    QStringLiteral("ada"), QStringLiteral("--login"), QStringLiteral("cy"), QStringLiteral("--name"),
                    QStringLiteral("Cy"), QStringLiteral("--level"), QStringLiteral("2")}),
            QStringLiteral("pw"));
        // The exact text shows main's failure prefix "tessivar-admin user: " and status 1 for a
        // missing new password.
        QCOMPARE(outcome.err, QStringLiteral("tessivar-admin user: No password: set TESSIVAR_NEW_PASSWORD or run the "
                                             "command on a terminal.\n"));
        QCOMPARE(outcome.exitCode, 1);
        const Outcome listed = runTool(expand({QStringLiteral("user"), QStringLiteral("list"), QStringLiteral("<cs>"),
                                               QStringLiteral("--user"), QStringLiteral("ada")}),
                                       QStringLiteral("pw"));
        // Still only the two users from init: the password was read before beginInsert, so the
        // refusal left no row behind.
        QCOMPARE(lines(listed.out).size(), 2); // ada and bo only
    }

    void helpForEveryCommand_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("usage");
        // Expected usage prefixes end with a space, so "list" cannot match a longer command word
        // by accident.
        for (const char* command : {"init", "import", "list", "history", "verify"})
            QTest::newRow(command) << QStringList{QString::fromLatin1(command), QStringLiteral("--help")}
                                   << QStringLiteral("usage: tessivar-admin %1 ").arg(QLatin1String(command));
        for (const char* command : {"user", "category"})
            for (const char* action : {"add", "edit", "list"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(command), QLatin1String(action))))
                    << QStringList{QString::fromLatin1(command), QString::fromLatin1(action), QStringLiteral("--help")}
                    << QStringLiteral("usage: tessivar-admin %1 %2 ")
                           .arg(QLatin1String(command), QLatin1String(action));
    }

    void helpForEveryCommand()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, usage);
        // Help runs with no password at all, so --help must answer before any login.
        const Outcome outcome = runTool(arguments);
        QVERIFY2(outcome.out.startsWith(usage), qPrintable(outcome.out));
        QVERIFY(outcome.out.contains(QStringLiteral("--help")));
        QCOMPARE(outcome.exitCode, 0);
    }

    void editsGoThroughTheProcedures()
    {
        // bo is raised to level 1, moved to Sales and given the new password "fresh" in one edit.
        const Outcome edited = runTool(
            expand({QStringLiteral("user"), QStringLiteral("edit"), QStringLiteral("<cs>"), QStringLiteral("bo"),
                    QStringLiteral("--user"), QStringLiteral("ada"), QStringLiteral("--level"), QStringLiteral("1"),
                    QStringLiteral("--department"), QStringLiteral("Sales"), QStringLiteral("--new-password")}),
            QStringLiteral("pw"), QStringLiteral("fresh"));
        QCOMPARE(edited.err, QString());
        QCOMPARE(edited.exitCode, 0);
        // bo is level 1 now, with the new password, and administers himself.
        const Outcome listed = runTool(expand({QStringLiteral("user"), QStringLiteral("list"), QStringLiteral("<cs>"),
                                               QStringLiteral("--user"), QStringLiteral("bo")}),
                                       QStringLiteral("fresh"));
        QCOMPARE(listed.err, QString());
        // Row 1 is bo because the listing puts ada first.
        QCOMPARE(lines(listed.out).value(1), QStringLiteral("bo\tBo Clerk\t1\tSales"));

        // The category is named in lower case ("invoices") and still found; it is renamed to Bills
        // and moved to level 3.
        const Outcome renamed =
            runTool(expand({QStringLiteral("category"), QStringLiteral("edit"), QStringLiteral("<cs>"),
                            QStringLiteral("invoices"), QStringLiteral("--user"), QStringLiteral("bo"),
                            QStringLiteral("--description"), QStringLiteral("Bills"), QStringLiteral("--level"),
                            QStringLiteral("3")}),
                    QStringLiteral("fresh"));
        QCOMPARE(renamed.exitCode, 0);
        const Outcome categories =
            runTool(expand({QStringLiteral("category"), QStringLiteral("list"), QStringLiteral("<cs>"),
                            QStringLiteral("--user"), QStringLiteral("bo")}),
                    QStringLiteral("fresh"));
        // The sorted list puts Bills before Letters.
        QCOMPARE(categories.out, QStringLiteral("Bills\t3\nLetters\t1\n"));
    }

    // verify reads only: a vault the tool filled passes with exit status 0;
    // one broken behind its back is reported row by row with status 1.
    void verifyReportsFaultsAndExitsNonZero()
    {
        // Importing share adds its three files, which the verify counts below must report.
        QCOMPARE(runTool(expand({QStringLiteral("import"), QStringLiteral("<cs>"), QStringLiteral("--user"),
                                 QStringLiteral("ada"), QStringLiteral("--category"), QStringLiteral("Letters"),
                                 QStringLiteral("<files>/share")}),
                         QStringLiteral("pw"))
                     .exitCode,
                 0);
        // verify runs with no password, so it needs no login.
        const Outcome clean = runTool(expand({QStringLiteral("verify"), QStringLiteral("<cs>")}));
        QCOMPARE(clean.err, QString());
        QCOMPARE(clean.exitCode, 0);
        QVERIFY2(clean.out.contains(QStringLiteral("checked 3 documents\n")), qPrintable(clean.out));
        QVERIFY(clean.out.contains(QStringLiteral("checked 3 containers inflated\n")));
        QVERIFY(clean.out.endsWith(QStringLiteral("no faults\n")));

        // The status is changed straight in the database, outside the tool, so the next verify
        // must catch it.
        VaultInspector(*m_vault).execute(
            QStringLiteral("UPDATE Document SET Document_Status = 'ZAP' WHERE Document_No = 2"));
        const Outcome broken = runTool(expand({QStringLiteral("verify"), QStringLiteral("<cs>")}));
        QCOMPARE(broken.exitCode, 1);
        QVERIFY2(broken.out.contains(QStringLiteral(
                     "FAULT [document-status] Document 2: status \"ZAP\" is not NEW, IN or OUT\n")),
                 qPrintable(broken.out));
        QVERIFY(broken.out.endsWith(QStringLiteral("1 fault(s)\n")));

        // The JSON run must give the same status and exactly one fault object, named by its rule.
        const Outcome json = runTool(expand({QStringLiteral("verify"), QStringLiteral("<cs>"), QStringLiteral("--json")}));
        QCOMPARE(json.exitCode, 1);
        const QJsonArray faults = QJsonDocument::fromJson(json.out.toUtf8()).array();
        QCOMPARE(faults.size(), 1);
        QCOMPARE(faults[0].toObject().value(QStringLiteral("rule")).toString(), QStringLiteral("document-status"));
    }

    void importAddsFilesAndFolderTreesAsNewDocuments_data()
    {
        QTest::addColumn<QStringList>("batch");
        // Without --batch the import uses one transaction; "--batch 2" splits it into a
        // transaction per two files.
        QTest::newRow("one transaction") << QStringList{};
        QTest::newRow("a transaction per two files") << QStringList{QStringLiteral("--batch"), QStringLiteral("2")};
    }

    void importAddsFilesAndFolderTreesAsNewDocuments()
    {
        QFETCH(QStringList, batch);
        // bo names the category in lower case and passes both a folder and a single file in one
        // run.
        const Outcome imported =
            runTool(expand(QStringList{QStringLiteral("import"), QStringLiteral("<cs>"), QStringLiteral("--user"),
                                       QStringLiteral("bo"), QStringLiteral("--category"), QStringLiteral("invoices"),
                                       QStringLiteral("<files>/share"), QStringLiteral("<files>/loose.doc")} +
                           batch),
                    QStringLiteral("bo"));
        QCOMPARE(imported.err, QString()); // no progress when not on a terminal
        QCOMPARE(imported.exitCode, 0);
        const QString root = m_files->path();
        // Numbers follow the order of the arguments and, inside share, its files before its
        // subfolders, each line being "number, tab, path".
        QCOMPARE(lines(imported.out),
                 QStringList({QStringLiteral("1\t") + root + QStringLiteral("/share/a.txt"),
                              QStringLiteral("2\t") + root + QStringLiteral("/share/sub/b.txt"),
                              QStringLiteral("3\t") + root + QStringLiteral("/share/sub/deeper/c.pdf"),
                              QStringLiteral("4\t") + root + QStringLiteral("/loose.doc")}));

        const Outcome listed = runTool(expand({QStringLiteral("list"), QStringLiteral("<cs>")}));
        QCOMPARE(listed.exitCode, 0);
        const QStringList rows = lines(listed.out);
        QCOMPARE(rows.size(), 4); // what `wc -l` counts
        QStringList names;
        for (const QString& row : rows) {
            const QStringList fields = row.split(QLatin1Char('\t'));
            // Each listed row has six tab-separated fields; the category shows its stored spelling
            // "Invoices", not the typed "invoices", and the last field is the importer's call
            // name.
            QCOMPARE(fields.size(), 6);
            QCOMPARE(fields[1], QStringLiteral("NEW"));
            QCOMPARE(fields[2], QStringLiteral("Invoices"));
            QCOMPARE(fields[5], QStringLiteral("Bo Clerk"));
            names << fields[3];
        }
        // Names are sorted before comparing, so the test does not depend on the order the list
        // prints them in.
        names.sort();
        QCOMPARE(names, QStringList({QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.pdf"),
                                     QStringLiteral("loose.doc")}));

        const Outcome history =
            runTool(expand({QStringLiteral("history"), QStringLiteral("<cs>"), QStringLiteral("2")}));
        QCOMPARE(history.exitCode, 0);
        // Document 2 is b.txt; its single history entry names bo's call name and the action "New
        // File:b.txt".
        const QStringList entry = lines(history.out).value(0).split(QLatin1Char('\t'));
        QCOMPARE(lines(history.out).size(), 1);
        QCOMPARE(entry.value(1), QStringLiteral("Bo Clerk"));
        QCOMPARE(entry.value(2), QStringLiteral("New File:b.txt"));
    }

    void listFilters_data()
    {
        QTest::addColumn<QStringList>("filter");
        QTest::addColumn<int>("count");
        // Counts follow from the imports in listFilters: share/sub holds b.txt and deeper/c.pdf
        // (two, in Invoices), and loose.doc is in Letters (one).
        QTest::newRow("category with documents")
            << QStringList{QStringLiteral("--category"), QStringLiteral("Invoices")} << 2;
        QTest::newRow("category in any letter case")
            << QStringList{QStringLiteral("--category"), QStringLiteral("letters")} << 1;
        QTest::newRow("two categories") << QStringList{QStringLiteral("--category"), QStringLiteral("Letters"),
                                                       QStringLiteral("--category"), QStringLiteral("Invoices")}
                                        << 3;
        // The status filter matches in any letter case; no document is checked out, hence 0 for
        // OUT.
        QTest::newRow("status NEW in any case") << QStringList{QStringLiteral("--status"), QStringLiteral("new")} << 3;
        QTest::newRow("status OUT") << QStringList{QStringLiteral("--status"), QStringLiteral("OUT")} << 0;
        QTest::newRow("both") << QStringList{QStringLiteral("--category"), QStringLiteral("Invoices"),
                                             QStringLiteral("--status"), QStringLiteral("NEW")}
                              << 2;
    }

    void listFilters()
    {
        QFETCH(QStringList, filter);
        QFETCH(int, count);
        // Two documents in Invoices from bo, one in Letters from ada.
        QCOMPARE(runTool(expand({QStringLiteral("import"), QStringLiteral("<cs>"), QStringLiteral("--user"),
                                 QStringLiteral("bo"), QStringLiteral("--category"), QStringLiteral("Invoices"),
                                 QStringLiteral("<files>/share/sub")}),
                         QStringLiteral("bo"))
                     .exitCode,
                 0);
        QCOMPARE(runTool(expand({QStringLiteral("import"), QStringLiteral("<cs>"), QStringLiteral("--user"),
                                 QStringLiteral("ada"), QStringLiteral("--category"), QStringLiteral("Letters"),
                                 QStringLiteral("<files>/loose.doc")}),
                         QStringLiteral("pw"))
                     .exitCode,
                 0);
        // The same filter is run once as lines and once as JSON, and both must give the same
        // count.
        const Outcome listed = runTool(expand(QStringList{QStringLiteral("list"), QStringLiteral("<cs>")} + filter));
        QCOMPARE(listed.err, QString());
        QCOMPARE(lines(listed.out).size(), count);
        const Outcome json = runTool(
            expand(QStringList{QStringLiteral("list"), QStringLiteral("<cs>"), QStringLiteral("--json")} + filter));
        QCOMPARE(QJsonDocument::fromJson(json.out.toUtf8()).array().size(), count);
    }
};

// Runs the tests without a GUI application; the .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(AdminToolTest)
#include "AdminToolTest.moc"
