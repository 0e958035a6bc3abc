// The write-ahead log's pages reach the vault file on the checkpointer's own
// thread. What must hold: commits that grow the log get their pages copied
// into the vault file without the connection closing, so the log does not
// grow without end, and nothing committed is lost on the way.

#include "data/backends/SqliteBackend.h"
#include "data/testing/TestVault.h"

#include <QFileInfo>
#include <QTest>
#include <QRandomGenerator>

using data::Argument;
using data::FieldKind;
using data::Provider;
using data::testing::TestVault;

namespace {

QString vaultFile(const TestVault& vault)
{
    return vault.settings().dataSource;
}

} // namespace

class SqliteCheckpointTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void committedPagesReachTheVaultFileWhileTheConnectionStaysOpen()
    {
        TestVault vault(Provider::SQLite);
        auto backend = vault.connect();
        auto& sqlite = dynamic_cast<data::SqliteBackend&>(*backend);

        constexpr int Commits = 30;
        constexpr qsizetype ChunkBytes = 1 << 20; // 256 pages: a checkpoint every fourth commit
        QRandomGenerator random(5);
        QByteArray chunk(ChunkBytes, Qt::Uninitialized);
        for (int i = 0; i < Commits; ++i) {
            random.fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
            sqlite.beginTransaction();
            sqlite.callProcedure(QStringLiteral("usp_i_Container_Chunk"),
                                 {Argument{FieldKind::Integer, QVariant()}, Argument{FieldKind::Integer, 0},
                                  Argument{FieldKind::Blob, chunk}});
            sqlite.commit();
            sqlite.waitForCheckpoint();
        }

        // Every commit but the last few, which stay in the log below the
        // threshold.
        const QString file = vaultFile(vault);
        QVERIFY2(QFileInfo(file).size() >= (Commits - 4) * ChunkBytes,
                 qPrintable(QStringLiteral("vault file %1 bytes").arg(QFileInfo(file).size())));
        // A log checkpointed to its end starts again from its beginning.
        const qint64 logSize = QFileInfo(file + QStringLiteral("-wal")).size();
        QVERIFY2(logSize < 8 * ChunkBytes, qPrintable(QStringLiteral("log %1 bytes").arg(logSize)));

        const auto rows = sqlite.inspect(QStringLiteral("SELECT count(*), sum(length(Data)) FROM Container_Chunk"));
        QCOMPARE(rows.at(0).at(0).toInt(), Commits);
        QCOMPARE(rows.at(0).at(1).toLongLong(), Commits * ChunkBytes);
    }
};

QTEST_GUILESS_MAIN(SqliteCheckpointTest)
#include "SqliteCheckpointTest.moc"
