#include "OperationsFixture.h"

#include "data/Vault.h"
#include "documents/operations/VaultCheck.h"
#include "platform/Failure.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace documents;

namespace {

// A full disk without filling one: writes past the limit stop short (with
// SIGXFSZ ignored, they fail with EFBIG as they would with ENOSPC).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit lowered = m_previous;
        lowered.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool active() const { return m_active; }

private:
    rlimit m_previous = {};
    void (*m_previousHandler)(int) = nullptr;
    bool m_active = false;
};

} // namespace

// An export, a direct open or a version export that fills the disk: the
// failure is reported, no cut-short file is left under the document's name,
// and the document, its log, the import list and the recorded exports stay
// as they were.
class FullDiskTest : public QObject {
    Q_OBJECT

    std::unique_ptr<OperationsFixture> f;
    int m_document = 0;
    qint64 m_size = 0;
    QString m_out;

    // Runs the row's operation into m_out; returns the file it wrote.
    QString run(const QString& operation)
    {
        if (operation == QLatin1String("export"))
            return f->operations.exportDocument(f->session(), f->documentRow(m_document, m_out));
        if (operation == QLatin1String("direct open"))
            return f->operations.openDocumentDirectly(f->session(), f->documentRow(m_document, m_out), nullptr,
                                                      [this](const QString& target) { m_opened << target; });
        data::StoredProcedure& history = f->dm.usp_q_Document_Container_History;
        history.close();
        history.setParam(1, m_document);
        history.open();
        history.first();
        return f->operations.exportVersion(f->session(), VersionRequest::fromVersionRow(history, m_out));
    }

    QStringList m_opened;

    // Everything an operation may change, as text.
    QList<QStringList> state()
    {
        return f->inspect.rows(QStringLiteral("SELECT Document_Status, User_ID, Document_File_Size, Container_ID, "
                                              "(SELECT count(*) FROM LogTable), (SELECT count(*) FROM ImportDocList), "
                                              "(SELECT count(*) FROM Export_Base) FROM Document"));
    }

private Q_SLOTS:
    void initTestCase_data() { data::testing::addBackendRows(); }

    void init()
    {
        QFETCH_GLOBAL(int, provider);
        SKIP_UNLESS_BACKEND(provider);
        f = std::make_unique<OperationsFixture>(data::Provider(provider));
        // Eight MiB that compress to a few KiB: the vault stays far below the
        // limit, the exported file far above it.
        QByteArray content;
        for (int line = 0; content.size() < (8 << 20); ++line)
            content += "line " + QByteArray::number(line % 97) + " of a long and very repetitive report\n";
        m_size = content.size();
        m_document = f->addDocuments({f->writeFile(QStringLiteral("in/report.txt"), content)}).first();
        m_out = f->work.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(m_out));
        m_opened.clear();
    }

    void cleanup() { f.reset(); }

    void fullDiskLeavesTheDocumentAsItWas_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("export") << QStringLiteral("export");
        QTest::newRow("direct open") << QStringLiteral("direct open");
        QTest::newRow("version export") << QStringLiteral("version export");
    }

    void fullDiskLeavesTheDocumentAsItWas()
    {
        QFETCH(QString, operation);
        const QList<QStringList> before = state();
        const QString target = QDir(m_out).filePath(QStringLiteral("report.txt"));
        QString failure;
        {
            FileSizeLimit limit(1 << 20);
            QVERIFY(limit.active());
            failure = data::testing::failureOf([&] { run(operation); });
        }
        QCOMPARE(failure, QStringLiteral("Stream write error"));
        QVERIFY2(!QFileInfo::exists(target), "a cut-short file was left under the document's name");
        QCOMPARE(state(), before);
        QVERIFY(m_opened.isEmpty());
        {
            const auto backend = data::connectBackend(f->vault.settings(), data::OpenMode::ReadOnly);
            QVERIFY(VaultCheck(*backend, f->vault.provider()).run().clean());
        }

        // With room on the disk again the same operation goes through.
        QCOMPARE(run(operation), target);
        QCOMPARE(QFileInfo(target).size(), m_size);
        QVERIFY(state() != before);
    }
};

QTEST_GUILESS_MAIN(FullDiskTest)
#include "FullDiskTest.moc"
