/*
 * Implements the operations test fixture and its helpers. The constructor connects the data module
 * to a new vault and adds two users and two categories through it. addDocuments, documentRow,
 * storedContent and versionContent drive the operations or read the vault through the same data
 * module. Stored containers are expanded by writing them to a temporary file in the work folder
 * and reading that file back. RecordingSink records progress calls as text, LockHolder keeps a
 * helper process holding a lock on a file, and sampleBytes and readAll make and read test bytes.
 */
#include "OperationsFixture.h"

#include "documents/codec/DocumentContainer.h"
#include "platform/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>

using data::TDataModule1;
using documents::DocumentOperations;

// Members are built in the header's declaration order. vault and dm therefore exist before
// operations and inspect receive them, and reordering those header fields would break this.
OperationsFixture::OperationsFixture(data::Provider provider) : vault(provider), operations(dm), inspect(vault)
{
    dm.adoConKorrimad.setConnectionString(vault.connectionString());
    dm.adoConKorrimad.open();
    ada = data::testing::addUser(dm, QStringLiteral("Ada Admin"), QStringLiteral("ada"));
    bo = data::testing::addUser(dm, QStringLiteral("Bo Clerk"), QStringLiteral("bo"));
    letters = data::testing::addCategory(dm, QStringLiteral("Letters"), 5, ada);
    plans = data::testing::addCategory(dm, QStringLiteral("Plans"), 5, ada);
    // session() reads currentCategory, so every operation works in Letters until a test changes
    // it.
    currentCategory = letters;
}

OperationsFixture::~OperationsFixture() = default;

QString OperationsFixture::writeFile(const QString& relativePath, const QByteArray& bytes) const
{
    return data::testing::writeTestFile(work.filePath(relativePath), bytes);
}

QList<int> OperationsFixture::addDocuments(const QStringList& paths)
{
    // All paths go into one batch. The numbers come back in the order batch.add returns its new
    // documents.
    auto batch = operations.beginNewDocuments(session());
    QList<int> numbers;
    for (const documents::NewDocument& document : batch.add(paths))
        numbers << document.documentNo;
    return numbers;
}

documents::ExportRequest OperationsFixture::documentRow(int documentNo, const QString& folder)
{
    // The document list is filled per category, so the category is taken from column 4 of the
    // document's row first. locate then moves to the document, and a missing row throws.
    const int category = inspect.document(documentNo).value(4).toInt();
    data::StoredProcedure& list = dm.usp_q_Document_Administration;
    list.close();
    list.setParam(1, category);
    list.open();
    if (!list.locate(QStringLiteral("Document_No"), documentNo))
        throw platform::Failure(QStringLiteral("test fixture: no row for document %1").arg(documentNo));
    return documents::ExportRequest::fromDocumentRow(list, folder);
}

QByteArray OperationsFixture::expand(const QByteArray& container) const
{
    // Every expansion uses the same file name and removes the file afterwards, so only one
    // expansion may run at a time.
    const QString path = work.filePath(QStringLiteral("expanded.tmp"));
    documents::ExpandContainerToFile(path, container);
    QByteArray bytes = readAll(path);
    QFile::remove(path);
    return bytes;
}

QByteArray OperationsFixture::storedContent(int documentNo)
{
    data::StoredProcedure& query = dm.usp_q_Document_Container;
    query.close();
    query.setParam(1, documentNo);
    query.open();
    const QByteArray container = query.value(QStringLiteral("Document_Container")).toByteArray();
    query.close();
    return expand(container);
}

QByteArray OperationsFixture::versionContent(int logNo)
{
    data::StoredProcedure& query = dm.usp_q_Log_Document_Container;
    query.close();
    query.setParam(1, logNo);
    query.open();
    const QByteArray container = query.value(QStringLiteral("Document_Container")).toByteArray();
    query.close();
    return expand(container);
}

std::unique_ptr<TDataModule1> OperationsFixture::secondClient() const
{
    // The second data module opens its own connection to the same vault, apart from dm.
    auto second = std::make_unique<TDataModule1>();
    second->adoConKorrimad.setConnectionString(vault.connectionString());
    second->adoConKorrimad.open();
    return second;
}

void RecordingSink::started(const QString& title, int total)
{
    events << QStringLiteral("started %1 %2").arg(title).arg(total);
}

void RecordingSink::advanced(int done, int total)
{
    events << QStringLiteral("%1 of %2").arg(done).arg(total);
    // onAdvanced runs after the event is recorded, inside the operation's own progress call.
    if (onAdvanced)
        onAdvanced();
}

void RecordingSink::finished()
{
    events << QStringLiteral("finished");
}

void RecordingSink::rowFailed(const QString& message)
{
    events << QStringLiteral("failed: ") + message;
}

void RecordingSink::stopped(const QString& message)
{
    events << QStringLiteral("stopped: ") + message;
}

LockHolder::LockHolder(const QString& path)
{
    m_process.start(QStringLiteral(LOCK_HOLDER_PATH), {path, QStringLiteral("write")});
    // m_holding is true only if the helper starts, writes output within ten seconds, and that
    // output begins with "locked".
    m_holding = m_process.waitForStarted(10000) && m_process.waitForReadyRead(10000) &&
                m_process.readAllStandardOutput().startsWith("locked");
}

LockHolder::~LockHolder()
{
    m_process.closeWriteChannel();
    // The destructor waits up to ten seconds for the helper to finish after its input closes, and
    // otherwise kills it.
    if (!m_process.waitForFinished(10000))
        m_process.kill();
}

QByteArray sampleBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    // Half text-like, half noise: compresses somewhat, like real documents.
    for (int i = 0; i < size; ++i)
        bytes[i] = (i / 64) % 2 ? char(random.generate()) : char('a' + (i * 7 + int(seed)) % 26);
    return bytes;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("(missing)");
    return file.readAll();
}
