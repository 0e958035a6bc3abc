/*
 * Feeds outside bytes to five readers (a compressed container, a profile file, a connection
 * string, a dataset filter and a report layout), each reached by name through runTarget. Input a
 * reader refuses with a platform::Failure ends the run quietly. Input it accepts goes on to a
 * check, mostly that writing the result and reading it back gives the same thing, and qFatal
 * reports any break. The container and profile targets share one temporary folder that lives for
 * the whole process, so every run overwrites the same file paths.
 */
#include "FuzzEntryPoints.h"

#include "data/ConnectionString.h"
#include "data/Dataset.h"
#include "documents/codec/DeflateStream.h"
#include "documents/codec/DocumentContainer.h"
#include "platform/Failure.h"
#include "platform/IniFile.h"
#include "reports/engine/LayoutFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <vector>

namespace fuzz {
namespace {

// One scratch folder for the whole run: a fuzzer calls an entry point
// hundreds of times a second.
const QTemporaryDir& scratch()
{
    // Being static, the folder is made once per process and removed only when the process ends.
    static const QTemporaryDir folder;
    // Checked on every call; without the folder no file-based target can run, so its absence is
    // fatal.
    if (!folder.isValid())
        qFatal("fuzz: no scratch folder");
    return folder;
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    // A short write also counts as a failure, so a reader is never blamed for a truncated file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        qFatal("fuzz: cannot write %s", qPrintable(path));
}

// A Dataset filled with fixed fields and rows, so the filter target needs no database.
class RowsDataset : public data::Dataset {
public:
    RowsDataset(QList<data::FieldDef> fields, QList<data::Row> rows)
        : Dataset(QStringLiteral("fuzz"), std::move(fields))
    {
        setRows(std::move(rows));
    }
};

} // namespace

QStringList targetNames()
{
    return {QStringLiteral("container"), QStringLiteral("ini_file"), QStringLiteral("connection_string"),
            QStringLiteral("dataset_filter"), QStringLiteral("report_layout")};
}

bool runTarget(const QString& name, const QByteArray& data)
{
    // An unknown name returns false, which the replay test counts as a failed case.
    if (name == QLatin1String("container"))
        container(data);
    else if (name == QLatin1String("ini_file"))
        iniFile(data);
    else if (name == QLatin1String("connection_string"))
        connectionString(data);
    else if (name == QLatin1String("dataset_filter"))
        datasetFilter(data);
    else if (name == QLatin1String("report_layout"))
        reportLayout(data);
    else
        return false;
    return true;
}

void container(const QByteArray& data)
{
    // The block walker that joins pieces reads raw deflate data by hand.
    if (data.size() > 2) {
        // The first two bytes are skipped, so an input of 3 bytes leaves a stream of size 1 for
        // the walker and the joiner.
        const auto* raw = reinterpret_cast<const std::uint8_t*>(data.constData()) + 2;
        const std::size_t size = std::size_t(data.size()) - 2;
        const auto end = documents::codec::locateStreamEnd(raw, size);
        // makeJoinable works on its own copy with JoinSlack spare bytes after the stream, but it
        // is still given the stream's own size.
        std::vector<std::uint8_t> joinable(raw, raw + size);
        joinable.resize(size + documents::codec::JoinSlack);
        const auto joined = documents::codec::makeJoinable(joinable.data(), size);
        // Both must agree on whether the stream has an end.
        if (end.has_value() != joined.has_value())
            qFatal("fuzz: the walker and the joiner disagree about one stream");
        // For a 10-byte stream the end may lie at bit 80 at most, and the last block must begin
        // before it.
        if (end && (end->endBit > std::uint64_t(size) * 8 || end->lastBlockBit >= end->endBit))
            qFatal("fuzz: the stream end lies outside the stream");
    }
    const QString path = scratch().filePath(QStringLiteral("expanded"));
    try {
        documents::ExpandContainerToFile(path, data);
    } catch (const platform::Failure&) {
        return;
    }
    // What expanded compresses and expands again to the same bytes.
    QByteArray again;
    // Only the expanded content must match; the compressed bytes may differ, so the fastest level
    // is enough.
    documents::CompressFileToContainer(path, again, documents::CompressionLevel::Fastest);
    QFile expanded(path);
    if (!expanded.open(QIODevice::ReadOnly))
        qFatal("fuzz: cannot read the expanded file");
    const QByteArray first = expanded.readAll();
    // The expanded bytes are kept before the second expansion overwrites the same path.
    expanded.close();
    // Not guarded: a Failure on a container the program wrote itself escapes the entry point as a
    // fault.
    documents::ExpandContainerToFile(path, again);
    QFile second(path);
    if (!second.open(QIODevice::ReadOnly) || second.readAll() != first)
        qFatal("fuzz: a container did not survive a round trip");
}

void iniFile(const QByteArray& data)
{
    const QString path = scratch().filePath(QStringLiteral("fuzz.ini"));
    // IniFile reads from a path, so the bytes go to a file first.
    writeFile(path, data);
    platform::IniFile ini(path);
    try {
        ini.checkReadable();
    } catch (const platform::Failure&) {
        return;
    }
    // Sections and keys the file itself names, and the program's own.
    QStringList sections{QStringLiteral("DBIni"), QStringLiteral("Options")};
    QStringList keys{QStringLiteral("IniStr"), QStringLiteral("Key")};
    // Only the first 8 lines are scanned, so at most 6×6 = 36 section and key pairs are read;
    // "[Main]" adds "Main", and "a=b=c" adds the key "a".
    for (const QByteArray& line : data.split('\n').mid(0, 8)) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (text.startsWith(QLatin1Char('[')))
            sections << text.mid(1).section(QLatin1Char(']'), 0, 0);
        else if (text.contains(QLatin1Char('=')))
            keys << text.section(QLatin1Char('='), 0, 0);
    }
    for (const QString& section : sections) {
        for (const QString& key : keys) {
            if (ini.readString(section, key).size() > platform::IniFile::maxValueLength)
                qFatal("fuzz: a value longer than a read may give");
            // The results are ignored; these reads only need to not crash.
            ini.readInteger(section, key, 7);
            ini.readBool(section, key, false);
        }
    }
    // A write changes its one key and keeps what any other key read.
    const QString section = sections.constLast().trimmed();
    const QString key = keys.constLast().trimmed();
    // Names that the line format cannot carry ("a=b" as a key, a comment
    // mark, brackets) mean other things in any profile file; only plain ones
    // make a fair check.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_.-]+( [A-Za-z0-9_.-]+)*$"));
    if (!plainName.match(section).hasMatch() || !plainName.match(key).hasMatch())
        return;
    const QString other = ini.readString(QStringLiteral("DBIni"), QStringLiteral("IniStr"));
    // The value carries a comment mark and spaces, and it must still read back whole.
    const QString value = QStringLiteral("written ; value");
    try {
        ini.writeString(section, key, value);
    } catch (const platform::Failure&) {
        return;
    }
    if (ini.readString(section, key) != value)
        qFatal("fuzz: a written value did not read back");
    // Keys compare without case here, so a write to DBIni/IniStr in any casing is not counted as
    // changing another key.
    const bool sameKey = section.compare(QLatin1String("DBIni"), Qt::CaseInsensitive) == 0 &&
                         key.compare(QLatin1String("IniStr"), Qt::CaseInsensitive) == 0;
    if (!sameKey && ini.readString(QStringLiteral("DBIni"), QStringLiteral("IniStr")) != other)
        qFatal("fuzz: a write changed another key");
}

void connectionString(const QByteArray& data)
{
    data::ConnectionSettings settings;
    try {
        settings = data::ConnectionSettings::parse(QString::fromUtf8(data));
    } catch (const platform::Failure&) {
        return;
    }
    // What the program writes back reads as the same settings.
    data::ConnectionSettings again;
    try {
        // A string the program wrote must parse, so a Failure here is a fault.
        again = data::ConnectionSettings::parse(settings.toString());
    } catch (const platform::Failure& failure) {
        qFatal("fuzz: a written connection string does not read: %s", qPrintable(failure.message()));
    }
    // Provider and data source are always compared; the other fields only for PostgreSQL.
    if (again.provider != settings.provider || again.dataSource != settings.dataSource ||
        (settings.provider == data::Provider::PostgreSQL &&
         (again.port != settings.port || again.database != settings.database || again.user != settings.user ||
          again.password != settings.password || again.sslMode != settings.sslMode)))
        qFatal("fuzz: a connection string changed in a round trip");
}

void datasetFilter(const QByteArray& data)
{
    using data::FieldKind;
    // The rows hold null cells and a quote character, so any filter meets both.
    RowsDataset dataset({{QStringLiteral("Category_No"), FieldKind::Integer},
                         {QStringLiteral("Category_Description"), FieldKind::Text, 25},
                         {QStringLiteral("Category_Security_Level"), FieldKind::SmallInt}},
                        {{1, QStringLiteral("Payroll"), 1},
                         {2, QStringLiteral("it's"), 2},
                         {3, QVariant(), 3},
                         {QVariant(), QStringLiteral("Letters"), QVariant()}});
    try {
        // Either setting the text or switching filtering on may refuse the input.
        dataset.setFilterText(QString::fromUtf8(data));
        dataset.setFiltered(true);
    } catch (const platform::Failure&) {
        return;
    }
    // Reading each row that passes the filter only needs to not crash.
    for (dataset.first(); !dataset.eof(); dataset.next())
        dataset.text(QStringLiteral("Category_Description"));
}

void reportLayout(const QByteArray& data)
{
    reports::ReportLayout layout;
    try {
        layout = reports::readLayoutText(data);
    } catch (const platform::Failure&) {
        return;
    }
    // A layout that reads is written and read back without loss.
    const QByteArray written = reports::writeLayoutText(layout);
    try {
        if (reports::writeLayoutText(reports::readLayoutText(written)) != written)
            qFatal("fuzz: a layout changed in a round trip");
    } catch (const platform::Failure& failure) {
        qFatal("fuzz: a written layout does not read: %s", qPrintable(failure.message()));
    }
}

} // namespace fuzz
