#pragma once

#include "data/DataModule.h"
#include "data/testing/TestSupport.h"
#include "data/testing/TestVault.h"
#include "data/testing/VaultInspector.h"
#include "documents/operations/DocumentOperations.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// A fresh vault per test on one backend, with two users and two categories,
// the program's data module connected to it, and the operations working as
// Ada in a current category that a test may switch.
class OperationsFixture {
public:
    explicit OperationsFixture(data::Provider provider);
    ~OperationsFixture();

    data::testing::TestVault vault;
    data::TDataModule1 dm;
    int ada = 0; // "Ada Admin"
    int bo = 0;  // "Bo Clerk"
    int letters = 0;
    int plans = 0;
    int currentCategory = 0; // the category the session works in
    documents::DocumentOperations operations;
    QTemporaryDir work;
    VaultInspector inspect;

    // Ada's session in the current category.
    documents::Session session() const { return documents::Session{ada, 1, currentCategory}; }

    // A file of these bytes at work/relativePath (folders made as needed).
    QString writeFile(const QString& relativePath, const QByteArray& bytes) const;
    // Adds the files as one batch and returns their document numbers.
    QList<int> addDocuments(const QStringList& paths);
    // The document's row as the document window holds it after a refill.
    documents::ExportRequest documentRow(int documentNo, const QString& folder);
    // The document's current content, expanded.
    QByteArray storedContent(int documentNo);
    // The content kept with a log entry, expanded.
    QByteArray versionContent(int logNo);
    // A second program's data module on its own connection to the vault.
    std::unique_ptr<data::TDataModule1> secondClient() const;

private:
    QByteArray expand(const QByteArray& container) const;
};

// Everything an operation told its progress display, in order.
class RecordingSink : public documents::ProgressSink {
public:
    QStringList events;
    std::function<void()> onAdvanced; // runs inside advanced(), like a click handled meanwhile

    void started(const QString& title, int total) override;
    void advanced(int done, int total) override;
    void finished() override;
    void rowFailed(const QString& message) override;
    void stopped(const QString& message) override;
};

// Another program holding a file locked: a second process takes an exclusive
// POSIX lock (as fcntl and lockf do) and keeps it until this object goes.
class LockHolder {
public:
    explicit LockHolder(const QString& path);
    ~LockHolder();
    bool isHolding() const { return m_holding; }

private:
    QProcess m_process;
    bool m_holding = false;
};

using data::testing::failureOf;

QByteArray sampleBytes(int size, quint32 seed);
QByteArray readAll(const QString& path);
