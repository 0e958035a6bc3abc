#include "platform/IniFile.h"

#include "platform/Failure.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <optional>

namespace platform {
namespace {

// The file's text as lines, with what is needed to write it back the same way.
struct IniText {
    QStringList lines;
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    bool hasBom = false;
    QString lineBreak = QStringLiteral("\n");
};

IniText decode(const QByteArray& bytes)
{
    IniText text;
    QString decoded;
    if (auto bomEncoding = QStringConverter::encodingForData(bytes)) {
        text.encoding = *bomEncoding;
        text.hasBom = true;
        QStringDecoder decoder(*bomEncoding);
        decoded = decoder(bytes);
    } else {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        decoded = utf8(bytes);
        if (utf8.hasError()) {
            // Files written by older Windows tools are in a single-byte code page.
            text.encoding = QStringConverter::Latin1;
            decoded = QString::fromLatin1(bytes);
        }
    }
    if (decoded.startsWith(QChar(0xFEFF)))
        decoded.remove(0, 1);
    if (decoded.contains(QLatin1String("\r\n")))
        text.lineBreak = QStringLiteral("\r\n");
    decoded.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.lines = decoded.split(QLatin1Char('\n'));
    if (!text.lines.isEmpty() && text.lines.last().isEmpty())
        text.lines.removeLast();
    return text;
}

QString cannotReadMessage(const QString& path, const QString& reason)
{
    return QStringLiteral("Cannot read the file %1: %2").arg(path, reason);
}

// Only a missing file reads as empty; one that is there but cannot be read
// (permissions, a folder in its place) is a failure, so that nothing takes
// it for empty and writes over what it holds.
IniText readFile(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (QFileInfo(path).isDir())
        throw Failure(cannotReadMessage(path, QStringLiteral("it is a folder")));
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(cannotReadMessage(path, file.errorString()));
    return decode(file.readAll());
}

// Latin-1 holds only the first 256 characters; anything else would be
// written as "?".
bool fitsLatin1(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x100; });
}

std::optional<QString> sectionName(const QString& line)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    return trimmed.mid(1, close - 1).trimmed();
}

// The key of a "key=value" line, or nothing for comments and other lines.
std::optional<QString> keyName(const QString& line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(QLatin1Char(';')))
        return std::nullopt;
    const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
    if (equals <= 0)
        return std::nullopt;
    return trimmed.left(equals).trimmed();
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index of the section's header line, or -1.
qsizetype findSection(const QStringList& lines, const QString& section)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (auto name = sectionName(lines[i]); name && sameName(*name, section))
            return i;
    }
    return -1;
}

// One past the section's last line.
qsizetype sectionEnd(const QStringList& lines, qsizetype header)
{
    qsizetype i = header + 1;
    while (i < lines.size() && !sectionName(lines[i]))
        ++i;
    return i;
}

std::optional<QString> lookUp(const QString& path, const QString& section, const QString& key)
{
    IniText text;
    try {
        text = readFile(path);
    } catch (const Failure&) {
        // Reads keep the profile functions' contract (the fallback); a caller
        // that must tell an unreadable file from a missing one asks
        // checkReadable() first.
        return std::nullopt;
    }
    const qsizetype header = findSection(text.lines, section);
    if (header < 0)
        return std::nullopt;
    const qsizetype end = sectionEnd(text.lines, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const QString& line = text.lines[i];
        if (auto name = keyName(line); name && sameName(*name, key)) {
            QString value = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
            if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
                value.back() == value.front())
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    return std::nullopt;
}

std::optional<int> parseInteger(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

IniFile::IniFile(QString path, Access access) : m_path(std::move(path)), m_access(access) {}

QString IniFile::readString(const QString& section, const QString& key, const QString& fallback) const
{
    return lookUp(m_path, section, key).value_or(fallback).left(maxValueLength);
}

int IniFile::readInteger(const QString& section, const QString& key, int fallback) const
{
    const auto value = lookUp(m_path, section, key);
    if (!value)
        return fallback;
    return parseInteger(*value).value_or(fallback);
}

void IniFile::checkReadable() const
{
    readFile(m_path);
}

bool IniFile::readBool(const QString& section, const QString& key, bool fallback) const
{
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    IniText text = readFile(m_path);
    QString cleanValue = value;
    // A line break in a value would split it into lines of its own.
    cleanValue.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString keyLine = key + QLatin1Char('=') + cleanValue;

    const qsizetype header = findSection(text.lines, section);
    if (header < 0) {
        text.lines << QLatin1Char('[') + section + QLatin1Char(']') << keyLine;
    } else {
        const qsizetype end = sectionEnd(text.lines, header);
        qsizetype keyIndex = -1;
        qsizetype lastFilled = header;
        for (qsizetype i = header + 1; i < end; ++i) {
            if (!text.lines[i].trimmed().isEmpty())
                lastFilled = i;
            if (auto name = keyName(text.lines[i]); name && sameName(*name, key) && keyIndex < 0)
                keyIndex = i;
        }
        if (keyIndex >= 0)
            text.lines[keyIndex] = keyLine;
        else
            text.lines.insert(lastFilled + 1, keyLine);
    }

    const QString joined = text.lines.join(text.lineBreak) + text.lineBreak;
    // A file kept in Latin-1 changes to UTF-8 (which the reader tries first)
    // rather than lose a character it cannot hold.
    if (text.encoding == QStringConverter::Latin1 && !fitsLatin1(joined))
        text.encoding = QStringConverter::Utf8;
    QStringEncoder encoder(text.encoding,
                           text.hasBom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    const QByteArray bytes = encoder(joined);
    if (encoder.hasError())
        throw Failure(QStringLiteral("Cannot write %1: the text cannot be encoded.").arg(m_path));

    // A new file that may hold a password is born owner-only; an existing one
    // keeps the permissions its owner gave it (QSaveFile carries them over).
    const bool restrict = m_access == Access::OwnerOnly && !QFileInfo::exists(m_path);
    QSaveFile file(m_path);
    file.setDirectWriteFallback(true); // a writable file in a read-only folder
    const bool written = file.open(QIODevice::WriteOnly) &&
                         (!restrict || file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) &&
                         file.write(bytes) == bytes.size() && file.commit();
    if (!written)
        throw Failure(QStringLiteral("Cannot write %1: %2").arg(m_path, file.errorString()));
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace platform
