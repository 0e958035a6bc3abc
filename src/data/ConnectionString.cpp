/*
 * The code reads a connection string of semicolon-separated key=value pairs into
 * ConnectionSettings and writes it back out. splitPairs cuts the text into pairs. parse maps each
 * key spelling to one canonical name, then checks what the chosen provider needs. toString writes
 * the canonical keys back, using quoted so that splitPairs can read every value again. Every
 * failure is a platform::Failure whose message a user can read.
 */
#include "data/ConnectionString.h"

#include "platform/Failure.h"

#include <QHash>

namespace data {
namespace {

using platform::Failure;

QString supportedProviders()
{
    return QStringLiteral("supported providers are SQLite and PostgreSQL");
}

// Splits "a=1;b=\"x;y\"" into its key-value pairs, honouring quoted values.
QList<std::pair<QString, QString>> splitPairs(const QString& text)
{
    QList<std::pair<QString, QString>> pairs;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype equals = text.indexOf(QLatin1Char('='), i);
        const qsizetype semicolon = text.indexOf(QLatin1Char(';'), i);
        // There is no '=' before the next ';'. An empty segment, as in "a=1;;b=2" or a trailing
        // ';', is skipped; any other text is rejected.
        if (equals < 0 || (semicolon >= 0 && semicolon < equals)) {
            const QString part = text.mid(i, semicolon < 0 ? -1 : semicolon - i).trimmed();
            if (!part.isEmpty())
                throw Failure(QStringLiteral("The connection string is not valid: \"%1\" is not of the form key=value.")
                                  .arg(part));
            i = semicolon < 0 ? text.size() : semicolon + 1;
            continue;
        }
        // In "=x" the key trims to empty and is rejected.
        const QString key = text.mid(i, equals - i).trimmed();
        if (key.isEmpty())
            throw Failure(QStringLiteral("The connection string is not valid: a value has no key."));
        i = equals + 1;
        // Skipping spaces lets a quote be recognised in "key = \"v\"".
        while (i < text.size() && text[i].isSpace())
            ++i;
        QString value;
        // A quoted value may hold ';' and '=', and a doubled quote stands for one quote character:
        // p="a""b;c" gives a"b;c.
        if (i < text.size() && (text[i] == QLatin1Char('"') || text[i] == QLatin1Char('\''))) {
            const QChar quote = text[i++];
            bool closed = false;
            while (i < text.size()) {
                if (text[i] == quote) {
                    if (i + 1 < text.size() && text[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                value += text[i++];
            }
            if (!closed)
                throw Failure(
                    QStringLiteral("The connection string is not valid: the value of \"%1\" has no closing quote.")
                        .arg(key));
            // Only spaces may sit between the closing quote and the next ';'.
            const qsizetype end = text.indexOf(QLatin1Char(';'), i);
            if (!text.mid(i, end < 0 ? -1 : end - i).trimmed().isEmpty())
                throw Failure(
                    QStringLiteral("The connection string is not valid: text follows the quoted value of \"%1\".")
                        .arg(key));
            i = end < 0 ? text.size() : end + 1;
        } else {
            // An unquoted value runs to the next ';' and is trimmed, so "a=b=c" gives key a and
            // value "b=c".
            const qsizetype end = text.indexOf(QLatin1Char(';'), i);
            value = text.mid(i, end < 0 ? -1 : end - i).trimmed();
            i = end < 0 ? text.size() : end + 1;
        }
        pairs.append({key, value});
    }
    return pairs;
}

// A value is left bare unless it holds ';' or a quote, or has leading or trailing spaces.
// Otherwise it is wrapped in double quotes with inner double quotes doubled: a;b becomes "a;b",
// and x"y becomes "x""y".
QString quoted(const QString& value)
{
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\'')) &&
        value.trimmed() == value)
        return value;
    QString escaped = value;
    escaped.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

ConnectionSettings ConnectionSettings::parse(const QString& connectionString)
{
    // A string of only whitespace is rejected before splitting.
    if (connectionString.trimmed().isEmpty())
        throw Failure(QStringLiteral("The connection string is empty."));

    // Several spellings of a key name one setting; the last one given wins.
    static const QHash<QString, QString> aliases = {
        {QStringLiteral("provider"), QStringLiteral("provider")},
        {QStringLiteral("data source"), QStringLiteral("data source")},
        {QStringLiteral("server"), QStringLiteral("data source")},
        {QStringLiteral("host"), QStringLiteral("data source")},
        {QStringLiteral("port"), QStringLiteral("port")},
        {QStringLiteral("initial catalog"), QStringLiteral("initial catalog")},
        {QStringLiteral("database"), QStringLiteral("initial catalog")},
        {QStringLiteral("user id"), QStringLiteral("user id")},
        {QStringLiteral("uid"), QStringLiteral("user id")},
        {QStringLiteral("password"), QStringLiteral("password")},
        {QStringLiteral("pwd"), QStringLiteral("password")},
        {QStringLiteral("ssl mode"), QStringLiteral("ssl mode")},
        {QStringLiteral("sslmode"), QStringLiteral("ssl mode")},
    };
    QHash<QString, QString> values;
    for (const auto& [key, value] : splitPairs(connectionString)) {
        // simplified and toLower make "DATA   Source" match "data source". Unknown keys map to an
        // empty name and are dropped.
        const QString canonical = aliases.value(key.simplified().toLower());
        if (!canonical.isEmpty())
            values.insert(canonical, value);
        // Other keys (Persist Security Info and the like) mean nothing here.
    }

    ConnectionSettings settings;
    const QString provider = values.value(QStringLiteral("provider"));
    if (provider.isEmpty())
        throw Failure(QStringLiteral("The connection string names no provider; %1.").arg(supportedProviders()));
    // The provider name is matched without regard to case.
    if (provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
        settings.provider = Provider::SQLite;
    else if (provider.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0)
        settings.provider = Provider::PostgreSQL;
    else
        throw Failure(QStringLiteral("The provider \"%1\" is not supported; %2.").arg(provider, supportedProviders()));

    settings.dataSource = values.value(QStringLiteral("data source"));
    settings.database = values.value(QStringLiteral("initial catalog"));
    settings.user = values.value(QStringLiteral("user id"));
    settings.password = values.value(QStringLiteral("password"));

    // SQLite needs only the file, and any port, database or SSL settings are ignored.
    if (settings.provider == Provider::SQLite) {
        if (settings.dataSource.isEmpty())
            throw Failure(QStringLiteral("The connection string names no vault file (Data Source)."));
        return settings;
    }

    if (settings.dataSource.isEmpty())
        throw Failure(QStringLiteral("The connection string names no server (Data Source)."));
    if (settings.database.isEmpty())
        throw Failure(QStringLiteral("The connection string names no database (Initial Catalog)."));
    // Without a Port key, settings.port keeps its default.
    const QString port = values.value(QStringLiteral("port"));
    if (!port.isEmpty()) {
        bool ok = false;
        settings.port = port.toInt(&ok);
        // toInt fails on "abc". The range check also rejects "0" and "70000".
        if (!ok || settings.port < 1 || settings.port > 65535)
            throw Failure(QStringLiteral("The port \"%1\" is not a number from 1 to 65535.").arg(port));
    }
    const QString sslMode = values.value(QStringLiteral("ssl mode"));
    if (!sslMode.isEmpty()) {
        // The mode is lowercased before the check, so "Require" is accepted and stored as
        // "require".
        settings.sslMode = sslMode.toLower();
        if (!sslModes().contains(settings.sslMode))
            throw Failure(QStringLiteral("The SSL Mode \"%1\" is not one of %2.")
                              .arg(sslMode, sslModes().join(QLatin1String(", "))));
    }
    return settings;
}

QStringList ConnectionSettings::sslModes()
{
    return {QStringLiteral("disable"), QStringLiteral("prefer"), QStringLiteral("require"),
            QStringLiteral("verify-full")};
}

QString ConnectionSettings::toString() const
{
    if (provider == Provider::SQLite)
        return QStringLiteral("Provider=SQLite;Data Source=%1").arg(quoted(dataSource));
    // Port is always written, and the SSL mode is written only when one was set.
    QString text =
        QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;User ID=%4;Password=%5")
            .arg(quoted(dataSource))
            .arg(port)
            .arg(quoted(database), quoted(user), quoted(password));
    if (!sslMode.isEmpty())
        text += QStringLiteral(";SSL Mode=%1").arg(sslMode);
    return text;
}

} // namespace data
