// tessivar-admin import, list and history: documents from scripts.

#include "Command.h"

#include "data/DataModule.h"
#include "documents/operations/DocumentOperations.h"
#include "documents/operations/ProgressSink.h"
#include "platform/Failure.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonObject>

#include <cstdio>
#include <unistd.h>

namespace admintool {
namespace {

// An invalid or null value gives an empty string, because an invalid QDateTime formats as empty.
QString isoText(const QVariant& value)
{
    return value.toDateTime().toString(Qt::ISODate);
}

// The files named on the command line, folders expanded to every file in
// their tree, in a stable order. A name that is neither is refused before
// the vault is touched.
QStringList filesToImport(const QStringList& names, QList<qint64>& sizes)
{
    QStringList files;
    for (const QString& name : names) {
        const QFileInfo info(name);
        if (info.isFile()) {
            files << info.absoluteFilePath();
        } else if (info.isDir()) {
            QStringList inFolder;
            // Hidden files are included and . and .. are skipped. The sort orders only the files
            // within each folder, while the names keep their command-line order, so b.txt followed
            // by docs lists b.txt before every file under docs.
            QDirIterator it(info.absoluteFilePath(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                inFolder << it.next();
            inFolder.sort();
            files << inFolder;
        } else {
            throw UsageError{QStringLiteral("\"%1\" is neither a file nor a folder").arg(name)};
        }
    }
    // sizes gets one entry per file at the same index, and TerminalProgress reads these entries by
    // file number.
    for (const QString& file : files)
        sizes << QFileInfo(file).size();
    return files;
}

QString byteText(double bytes)
{
    const char* units[] = {"B", "KB", "MB", "GB", "TB"};
    int unit = 0;
    // Divides by 1024 until the value is below 1024 or the unit is TB; 1536 bytes give "1.5 KB",
    // while 500 gives "500 B" with no decimals.
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(bytes, 0, 'f', unit == 0 ? 0 : 1).arg(QLatin1String(units[unit]));
}

// A progress line on the terminal: files, bytes, rate and time left. Only
// made when standard error is a terminal, so scripts and logs stay clean.
class TerminalProgress : public documents::ProgressSink {
public:
    // Holds a reference to sizes, so the list must outlive the object; the clock starts here, so
    // the rate is measured from construction.
    TerminalProgress(const QList<qint64>& sizes) : m_sizes(sizes)
    {
        for (qint64 size : sizes)
            m_totalBytes += size;
        m_clock.start();
    }
    ~TerminalProgress() override
    {
        // Ends the progress line with a newline, so later output does not land on it.
        if (m_shown)
            std::fputc('\n', stderr);
    }

    // The batch that starts next begins at this file of the whole import.
    void setBatchStart(int first) { m_batchStart = first; }

    void started(const QString&, int) override {}
    // The file numbered `done` of the batch is about to be added: the ones before it are in.
    void advanced(int done, int) override { show(m_batchStart + done - 1); }
    void finished() override {}

    // Clears the line, so that output to the same terminal starts clean.
    void clearLine()
    {
        // A carriage return followed by the ANSI erase-to-end-of-line sequence blanks the progress
        // line in place.
        if (m_shown)
            std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }

    // Everything up to `finished` files of the whole import is in.
    void show(int finished)
    {
        // m_counted only grows, so each file's size is added once and a smaller count adds
        // nothing.
        while (m_counted < finished)
            m_doneBytes += m_sizes[m_counted++];
        const double seconds = double(m_clock.elapsed()) / 1000.0;
        const double rate = seconds > 0 ? double(m_doneBytes) / seconds : 0;
        QString left = QStringLiteral("--");
        if (rate > 0) {
            // The remaining bytes are divided by the average rate so far and shown as minutes and
            // two-digit seconds; 90 seconds gives "1:30".
            const qint64 secondsLeft = qint64(double(m_totalBytes - m_doneBytes) / rate);
            left = QStringLiteral("%1:%2").arg(secondsLeft / 60).arg(secondsLeft % 60, 2, 10, QLatin1Char('0'));
        }
        // The leading carriage return writes over the previous line, and the trailing spaces cover
        // characters left by a longer earlier one.
        const QString text =
            QStringLiteral("\r%1/%2 files  %3 of %4  %5/s  %6 left   ")
                .arg(finished)
                .arg(m_sizes.size())
                .arg(byteText(double(m_doneBytes)), byteText(double(m_totalBytes)), byteText(rate), left);
        std::fputs(qPrintable(text), stderr);
        std::fflush(stderr);
        m_shown = true;
    }

private:
    const QList<qint64>& m_sizes;
    qint64 m_totalBytes = 0;
    qint64 m_doneBytes = 0;
    int m_counted = 0;
    int m_batchStart = 0;
    bool m_shown = false;
    QElapsedTimer m_clock;
};

} // namespace

int runImport(const CommandLine& line)
{
    QCommandLineParser parser;
    const QCommandLineOption user = loginOption();
    const QCommandLineOption category(QStringLiteral("category"), QStringLiteral("Category of the new documents."),
                                      QStringLiteral("description"));
    const QCommandLineOption batch(QStringLiteral("batch"),
                                   QStringLiteral("Commit after every N files (default: all in one transaction)."),
                                   QStringLiteral("N"));
    parser.addOptions({user, category, batch});
    parser.addPositionalArgument(QStringLiteral("connection"), QStringLiteral("Connection string of the vault."));
    parser.addPositionalArgument(QStringLiteral("paths"), QStringLiteral("Files and folders (taken recursively)."),
                                 QStringLiteral("<file or folder>..."));
    const QString usage = QStringLiteral("tessivar-admin import \"<cs>\" --user <login> --category <description> "
                                         "[--batch N] <file or folder>...\n"
                                         "Prints the number and path of each new document.");
    // There is no upper bound, so any number of paths may follow the connection string.
    if (!parseCommandLine(parser, line, usage, 1, std::numeric_limits<qsizetype>::max()))
        return exitSuccess;
    QStringList names = parser.positionalArguments();
    const QString connection = names.takeFirst();
    if (names.isEmpty())
        throw UsageError{QStringLiteral("no file or folder to import")};
    if (!parser.isSet(user))
        throw UsageError{QStringLiteral("the option --user <login> is missing")};
    if (!parser.isSet(category))
        throw UsageError{QStringLiteral("the option --category <description> is missing")};
    qsizetype batchSize = 0;
    if (parser.isSet(batch)) {
        bool ok = false;
        // toInt fails on text and on values too large for an int, and anything below 1 is refused,
        // so the loop step below is at least 1.
        batchSize = parser.value(batch).toInt(&ok);
        if (!ok || batchSize < 1)
            throw UsageError{QStringLiteral("--batch: \"%1\" is not a positive number").arg(parser.value(batch))};
    }
    QList<qint64> sizes;
    // Paths are checked and expanded before the vault is opened, so a bad name fails without
    // making a connection.
    const QStringList files = filesToImport(names, sizes);

    auto dm = openVault(connection);
    documents::Session session;
    session.userId = logIn(*dm, parser.value(user));
    session.securityLevel = dm->adotUser.value(QStringLiteral("User_Security_Level")).toInt();
    // The filter for the user's own level means findCategory sees only the categories that level
    // may use.
    dm->applyCategoryFilter(session.securityLevel);
    findCategory(*dm, parser.value(category));
    session.currentCategoryNo = dm->adotCategory.value(QStringLiteral("Category_No")).toInt();

    // Without --batch, all files form one batch; qMax keeps the step at 1 when the folders held no
    // files, and in that case the loop does not run.
    if (batchSize == 0)
        batchSize = qMax<qsizetype>(files.size(), 1);
    std::unique_ptr<TerminalProgress> progress;
    if (isatty(STDERR_FILENO))
        progress = std::make_unique<TerminalProgress>(sizes);
    documents::DocumentOperations operations(*dm);
    qsizetype imported = 0;
    // For example, 25 files with --batch 10 run as batches starting at 0, 10 and 20, of 10, 10 and
    // 5 files.
    for (qsizetype first = 0; first < files.size(); first += batchSize) {
        const QStringList part = files.mid(first, batchSize);
        if (progress)
            progress->setBatchStart(int(first));
        QList<documents::NewDocument> added;
        try {
            added = operations.beginNewDocuments(session).add(part, progress.get());
        } catch (const platform::Failure& failure) {
            // Resetting first ends the progress line, so the error starts on a fresh line;
            // imported counts only the files of earlier batches.
            progress.reset();
            throw platform::Failure(
                QStringLiteral("%1\nNothing of the batch from %2 was added; %3 files added before it stay.")
                    .arg(failure.message(), part.constFirst())
                    .arg(imported));
        }
        // The progress line is cleared before the numbers are printed, so the two do not mix on
        // one terminal.
        if (progress)
            progress->clearLine();
        // Each new number is printed beside the path at the same index of the batch.
        for (qsizetype i = 0; i < added.size(); ++i)
            line.out << added[i].documentNo << '\t' << part[i] << '\n';
        // Flushing after each batch means the numbers of batches already added stay printed if a
        // later batch fails.
        line.out.flush();
        imported += added.size();
        // Redraws the line with every file of this batch counted, so it shows the total so far.
        if (progress)
            progress->show(int(first + part.size()));
    }
    // Destroying the progress object ends its line before the command returns.
    progress.reset();
    return exitSuccess;
}

int runList(const CommandLine& line)
{
    QCommandLineParser parser;
    const QCommandLineOption category(QStringLiteral("category"),
                                      QStringLiteral("Only documents of this category (may be repeated)."),
                                      QStringLiteral("description"));
    const QCommandLineOption status(QStringLiteral("status"),
                                    QStringLiteral("Only documents with this status, "
                                                   "such as NEW, IN or OUT."),
                                    QStringLiteral("status"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Print a JSON array instead of lines."));
    parser.addOptions({category, status, json});
    parser.addPositionalArgument(QStringLiteral("connection"), QStringLiteral("Connection string of the vault."));
    if (!parseCommandLine(parser, line,
                          QStringLiteral("tessivar-admin list \"<cs>\" [--category <description>]... "
                                         "[--status <status>] [--json]\n"
                                         "One line per document: number, status, category, file name, last "
                                         "change, user; separated by tabs."),
                          1, 1))
        return exitSuccess;

    auto dm = openVault(parser.positionalArguments()[0]);
    // No login is needed here; the level-1 filter is applied directly, so every category that
    // filter leaves can be listed.
    dm->applyCategoryFilter(1);
    QList<QPair<int, QString>> categories;
    if (parser.isSet(category)) {
        // --category may be repeated. Each one is resolved before any output, so an unknown
        // category stops the command with nothing printed.
        for (const QString& description : parser.values(category)) {
            findCategory(*dm, description);
            categories.append({dm->adotCategory.value(QStringLiteral("Category_No")).toInt(),
                               dm->adotCategory.text(QStringLiteral("Category_Description"))});
        }
    } else {
        for (dm->adotCategory.first(); !dm->adotCategory.eof(); dm->adotCategory.next())
            categories.append({dm->adotCategory.value(QStringLiteral("Category_No")).toInt(),
                               dm->adotCategory.text(QStringLiteral("Category_Description"))});
    }

    QJsonArray items;
    data::StoredProcedure& documents = dm->usp_q_Document_Administration;
    // For each category the procedure is closed, given that category's number as parameter 1 and
    // opened again, so each pass reads one category's documents.
    for (const auto& [categoryNo, description] : categories) {
        documents.close();
        documents.setParam(1, categoryNo);
        documents.open();
        for (documents.first(); !documents.eof(); documents.next()) {
            // The status is trimmed before the comparison, so spaces around the stored value do
            // not stop a match; --status in matches IN because case is ignored.
            const QString documentStatus = documents.text(QStringLiteral("Document_Status")).trimmed();
            if (parser.isSet(status) && documentStatus.compare(parser.value(status), Qt::CaseInsensitive) != 0)
                continue;
            const int no = documents.value(QStringLiteral("Document_No")).toInt();
            const QString fileName = documents.text(QStringLiteral("Document_Filename"));
            const QString changed = isoText(documents.value(QStringLiteral("Timestamp")));
            const QString userName = documents.text(QStringLiteral("User_Call_Name"));
            // The category column comes from the list built above, not from the procedure's row.
            if (parser.isSet(json))
                items.append(QJsonObject{{QStringLiteral("no"), no},
                                         {QStringLiteral("status"), documentStatus},
                                         {QStringLiteral("category"), description},
                                         {QStringLiteral("file"), fileName},
                                         {QStringLiteral("changed"), changed},
                                         {QStringLiteral("user"), userName}});
            else
                line.out << no << '\t' << documentStatus << '\t' << description << '\t' << fileName << '\t' << changed
                         << '\t' << userName << '\n';
        }
        documents.close();
    }
    if (parser.isSet(json))
        printJson(line.out, items);
    return exitSuccess;
}

int runHistory(const CommandLine& line)
{
    QCommandLineParser parser;
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Print a JSON array instead of lines."));
    parser.addOption(json);
    parser.addPositionalArgument(QStringLiteral("connection"), QStringLiteral("Connection string of the vault."));
    parser.addPositionalArgument(QStringLiteral("document"), QStringLiteral("Document number."));
    if (!parseCommandLine(parser, line,
                          QStringLiteral("tessivar-admin history \"<cs>\" <document no> [--json]\n"
                                         "One line per log entry: time, user, description, size; separated by "
                                         "tabs."),
                          2, 2))
        return exitSuccess;
    const QString noText = parser.positionalArguments()[1];
    bool ok = false;
    const int documentNo = noText.toInt(&ok);
    // Only a positive whole number is accepted; "0" and "12a" are refused before the vault is
    // opened.
    if (!ok || documentNo < 1)
        throw UsageError{QStringLiteral("\"%1\" is not a document number").arg(noText)};

    auto dm = openVault(parser.positionalArguments()[0]);
    data::StoredProcedure& log = dm->usp_q_Document_Log;
    log.close();
    log.setParam(1, documentNo);
    log.open();
    // An empty log is taken to mean there is no such document.
    if (log.isEmpty())
        throw platform::Failure(QStringLiteral("There is no document number %1.").arg(documentNo));
    QJsonArray items;
    for (log.first(); !log.eof(); log.next()) {
        const QString at = isoText(log.value(QStringLiteral("Timestamp")));
        const QString userName = log.text(QStringLiteral("User_Call_Name"));
        const QString description = log.text(QStringLiteral("Log_Description"));
        const QString size = log.text(QStringLiteral("Document_File_Size"));
        if (parser.isSet(json))
            items.append(QJsonObject{{QStringLiteral("at"), at},
                                     {QStringLiteral("user"), userName},
                                     {QStringLiteral("description"), description},
                                     {QStringLiteral("size"), size}});
        else
            line.out << at << '\t' << userName << '\t' << description << '\t' << size << '\n';
    }
    log.close();
    if (parser.isSet(json))
        printJson(line.out, items);
    return exitSuccess;
}

} // namespace admintool
