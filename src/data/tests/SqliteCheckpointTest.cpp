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

class SqliteCheckpointTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void committedPagesReachTheVaultFileWhileTheConnectionStaysOpen_data()
    {
        QTest::addColumn<int>("commits");
        QTest::addColumn<int>("megabytesPerCommit");
        // Copied at each fourth commit by the committing connection...
        QTest::newRow("small changes") << 30 << 1;
        // ...and by the checkpointer's thread.
        QTest::newRow("large changes") << 2 << 40;
    }
    void committedPagesReachTheVaultFileWhileTheConnectionStaysOpen()
    {
        QFETCH(int, commits);
        QFETCH(int, megabytesPerCommit);
        TestVault vault(Provider::SQLite);
        auto backend = vault.connect();
        auto& sqlite = dynamic_cast<data::SqliteBackend&>(*backend);

        constexpr qsizetype ChunkBytes = 1 << 20;
        QRandomGenerator random(5);
        QByteArray chunk(ChunkBytes, Qt::Uninitialized);
        for (int i = 0; i < commits; ++i) {
            sqlite.beginTransaction();
            for (int m = 0; m < megabytesPerCommit; ++m) {
                random.fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
                sqlite.callProcedure(QStringLiteral("usp_i_Container_Chunk"),
                                     {Argument{FieldKind::Integer, QVariant()}, Argument{FieldKind::Integer, 0},
                                      Argument{FieldKind::Blob, chunk}});
            }
            sqlite.commit();
            sqlite.waitForCheckpoint();
        }

        // Every commit but the last few small ones, which stay in the log
        // below the threshold.
        const qint64 total = qint64(commits) * megabytesPerCommit * ChunkBytes;
        const qint64 fileSize = QFileInfo(vault.settings().dataSource).size();
        QVERIFY2(fileSize >= total - 4 * ChunkBytes, qPrintable(QStringLiteral("vault file %1 bytes").arg(fileSize)));

        const auto rows = sqlite.inspect(QStringLiteral("SELECT count(*), sum(length(Data)) FROM Container_Chunk"));
        QCOMPARE(rows.at(0).at(0).toInt(), commits * megabytesPerCommit);
        QCOMPARE(rows.at(0).at(1).toLongLong(), total);
    }
};

QTEST_GUILESS_MAIN(SqliteCheckpointTest)
#include "SqliteCheckpointTest.moc"
