#pragma once

#include "data/ConnectionString.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace data {
class Backend;
}

namespace documents {

// One rule that must hold in every vault, whatever happened to the program
// that wrote it.
struct VaultInvariant {
    QString name;        // short key, as faults name it
    QString description; // the rule in a sentence
};

// A rule broken by one row.
struct VaultFault {
    QString invariant; // VaultInvariant::name
    QString row;       // which row, such as "Document 12" or "LogTable 40"
    QString problem;   // what is wrong with it
};

struct VaultCheckResult {
    int schemaVersion = 0;
    // What was looked at, in the order checked: ("documents", 120), ...
    QList<QPair<QString, qint64>> counts;
    QList<VaultFault> faults;

    bool clean() const { return faults.isEmpty(); }
};

// Checks a vault against its invariants without changing anything: it reads
// one snapshot of the tables, inflates every stored container (one at a
// time), and reports every row that breaks a rule. It never repairs.
//
// The backend should be opened read-only (data::OpenMode::ReadOnly); the
// check runs inside a transaction of its own that it rolls back.
class VaultCheck {
public:
    VaultCheck(data::Backend& backend, data::Provider provider);

    // The rules checked, in the order of the report.
    static const QList<VaultInvariant>& invariants();

    VaultCheckResult run();

    // Reports progress (the container count done so far) while containers
    // are inflated, for a tool that shows it.
    void setProgress(std::function<void(qint64 done, qint64 total)> progress) { m_progress = std::move(progress); }

private:
    // What one container inflates to, reading its stored bytes a chunk at a
    // time; nothing when they are not exactly one zlib stream.
    std::optional<quint64> inflatedSize(qint64 containerId, int schemaVersion);

    data::Backend& m_backend;
    data::Provider m_provider;
    std::function<void(qint64, qint64)> m_progress;
};

// Whether a stored size text says size: the text FormatFileSize gives,
// written with any decimal separator (each user's locale chose its own).
bool sizeTextMatches(const QString& stored, quint64 size);

} // namespace documents
