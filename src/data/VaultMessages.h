#pragma once

#include <QString>

// The refusals a vault raises, word for word the same on every backend. The
// PostgreSQL functions raise the first four in their own text, so a change of
// wording there needs a schema step.
namespace data::messages {

inline QString tooLong(const QString& column, int maxLength)
{
    return QStringLiteral("The value for %1 is longer than %2 characters.").arg(column).arg(maxLength);
}

inline QString loginInUse(const QString& login)
{
    return QStringLiteral("The login name \"%1\" is already in use.").arg(login);
}

inline QString rowChanged()
{
    return QStringLiteral("The row was changed by another user. Refresh and try again.");
}

// A check-out given back by someone other than its holder, or twice.
inline QString notCheckedOutToHolder()
{
    return QStringLiteral("The document is no longer checked out to that user. Refresh and try again.");
}

// entity is "User", "Category", "Document", "Log entry" or "Import list entry".
inline QString doesNotExist(const QString& entity, qint64 key)
{
    return QStringLiteral("%1 %2 does not exist.").arg(entity).arg(key);
}

// The backends' own refusals, raised by the program's code for either engine.

// Another program's change held the vault longer than this one would wait,
// or the server broke off one of two changes that waited for each other.
inline QString vaultBusy()
{
    return QStringLiteral("The vault is busy with another user's change. Try again in a moment.");
}

// The server went away between or during calls. Its transaction died with
// the connection, so nothing unfinished was kept; the backend connects again
// on the next call outside a transaction.
inline QString connectionLost()
{
    return QStringLiteral("The connection to the vault server was lost, and the unfinished change was not saved. "
                          "Try again: the next action connects again.");
}

// Lost while the server was committing: only the server knows whether it did.
inline QString connectionLostWhileSaving()
{
    return QStringLiteral("The connection to the vault server was lost while the change was being saved, so it may "
                          "not have been saved. Refresh to see what the vault holds, then try again if needed.");
}

inline QString serverUnreachable()
{
    return QStringLiteral("The vault server cannot be reached. Check that it is running and that this computer can "
                          "reach it, then try again.");
}

// SQLite vault files that cannot be written or read.
inline QString vaultReadOnly()
{
    return QStringLiteral("The vault file cannot be written: the file, its folder or its disk is read-only. "
                          "The unfinished change was not saved.");
}

inline QString vaultDiskFull()
{
    return QStringLiteral("The disk that holds the vault is full. The unfinished change was not saved.");
}

inline QString vaultFileFault()
{
    return QStringLiteral("The vault file could not be read or written (a disk or file system fault). "
                          "The unfinished change was not saved.");
}

inline QString nulCharacter()
{
    return QStringLiteral("A text contains a NUL character (code 0), which a vault cannot store.");
}

inline QString transactionAlreadyOpen()
{
    return QStringLiteral("A transaction is already open on this connection.");
}

inline QString noTransactionToCommit()
{
    return QStringLiteral("There is no open transaction to commit.");
}

inline QString noTransactionToRollBack()
{
    return QStringLiteral("There is no open transaction to roll back.");
}

inline QString schemaChangeInTransaction()
{
    return QStringLiteral("The vault schema cannot be changed inside an open transaction.");
}

inline QString schemaStepFailed(int version, const QString& reason)
{
    return QStringLiteral("The vault schema could not be brought to version %1: %2").arg(version).arg(reason);
}

inline QString schemaVersionNotRecorded(int version)
{
    return QStringLiteral("The schema script for version %1 did not record that version.").arg(version);
}

inline QString unknownProcedure(const QString& name)
{
    return QStringLiteral("The vault has no procedure %1.").arg(name);
}

inline QString wrongArgumentCount(const QString& name, qsizetype expected, qsizetype given)
{
    return QStringLiteral("The procedure %1 takes %2 arguments, not %3.").arg(name).arg(expected).arg(given);
}

} // namespace data::messages
