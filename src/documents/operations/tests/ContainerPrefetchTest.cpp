// The prefetch hands out each file's container in the batch's order, leaves
// to the caller what it did not or could not compress, and never holds more
// than its limit.

#include "documents/operations/ContainerPrefetch.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <stdexcept>
#include <thread>

using documents::ContainerPrefetch;

namespace {

// A stand-in for the codec: the file's bytes reversed, or a failure for a
// file whose name says so.
void fakeCompress(const QString& path, QByteArray& container)
{
    if (path.endsWith(QLatin1String("fails")))
        throw std::runtime_error("cannot compress");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open");
    container = file.readAll();
    std::reverse(container.begin(), container.end());
}

QByteArray reversed(QByteArray bytes)
{
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

} // namespace

class ContainerPrefetchTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;

    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_folder.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            qFatal("cannot write the test file");
        return path;
    }

private Q_SLOTS:
    void takesEveryFileInOrder_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("ahead");
        QTest::newRow("one worker, one ahead") << 1 << 1;
        QTest::newRow("two workers, eight ahead") << 2 << 8;
        QTest::newRow("four workers, two ahead") << 4 << 2;
    }
    void takesEveryFileInOrder()
    {
        QFETCH(int, threads);
        QFETCH(int, ahead);
        // Three kinds in between: too large to prefetch, missing, failing.
        QStringList paths;
        QList<QByteArray> contents;
        for (int i = 0; i < 40; ++i) {
            QByteArray bytes = QByteArray::number(i).repeated(i % 7 == 3 ? 600 : 5);
            if (i % 11 == 5) {
                paths << m_folder.filePath(QStringLiteral("missing%1").arg(i));
                contents << QByteArray();
                continue;
            }
            paths << file(i % 13 == 8 ? QStringLiteral("%1.fails").arg(i) : QStringLiteral("%1.txt").arg(i), bytes);
            contents << bytes;
        }
        ContainerPrefetch prefetch(paths, &fakeCompress, {}, ContainerPrefetch::Limits{1000, ahead, threads});
        for (int i = 0; i < paths.size(); ++i) {
            const std::optional<QByteArray> container = prefetch.take(i);
            const bool leftToCaller =
                contents[i].size() > 1000 || contents[i].isEmpty() || paths[i].endsWith(QLatin1String("fails"));
            if (leftToCaller)
                QVERIFY2(!container, qPrintable(paths[i]));
            else if (container) // or not reached yet by a worker
                QCOMPARE(*container, reversed(contents[i]));
        }
    }

    // With the caller slow, every small file is ready by its turn: the
    // workers did the compressing.
    void workersCompressAheadOfTheCaller()
    {
        QStringList paths;
        for (int i = 0; i < 6; ++i)
            paths << file(QStringLiteral("ahead%1").arg(i), QByteArray::number(i));
        std::atomic<int> compressed{0};
        ContainerPrefetch prefetch(
            paths,
            [&](const QString& path, QByteArray& container) {
                fakeCompress(path, container);
                ++compressed;
            },
            {}, ContainerPrefetch::Limits{1000, 8, 2});
        QTRY_COMPARE_WITH_TIMEOUT(compressed.load(), 6, 10000);
        for (int i = 0; i < paths.size(); ++i) {
            const std::optional<QByteArray> container = prefetch.take(i);
            QVERIFY(container);
            QCOMPARE(*container, QByteArray::number(i));
        }
    }

    void holdsNoMoreThanItsLimit()
    {
        QStringList paths;
        for (int i = 0; i < 20; ++i)
            paths << file(QStringLiteral("limit%1").arg(i), "x");
        std::atomic<int> compressed{0};
        ContainerPrefetch prefetch(
            paths,
            [&](const QString& path, QByteArray& container) {
                ++compressed;
                fakeCompress(path, container);
            },
            {}, ContainerPrefetch::Limits{1000, 3, 4});
        QTRY_COMPARE_WITH_TIMEOUT(compressed.load(), 3, 10000);
        QTest::qWait(100);
        QCOMPARE(compressed.load(), 3);
        prefetch.take(0);
        QTRY_COMPARE_WITH_TIMEOUT(compressed.load(), 4, 10000);
        QTest::qWait(100);
        QCOMPARE(compressed.load(), 4);
    }

    // A batch that stops at a failure drops the rest without waiting for
    // the files it never reached.
    void stopsWhenDroppedEarly()
    {
        QStringList paths;
        for (int i = 0; i < 50; ++i)
            paths << file(QStringLiteral("early%1").arg(i), "y");
        std::atomic<int> compressed{0};
        {
            ContainerPrefetch prefetch(
                paths,
                [&](const QString& path, QByteArray& container) {
                    ++compressed;
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    fakeCompress(path, container);
                },
                {}, ContainerPrefetch::Limits{1000, 4, 2});
            prefetch.take(0);
        }
        // One taken and four ahead at most; the other 45 never started.
        QVERIFY2(compressed.load() <= 5, qPrintable(QString::number(compressed.load())));
    }

    // While the caller waits for a worker, its window keeps running.
    void callerRunsWhileWaiting()
    {
        const QStringList paths{file(QStringLiteral("slow0"), "a"), file(QStringLiteral("slow1"), "b")};
        int waits = 0;
        std::atomic<bool> started{false};
        ContainerPrefetch prefetch(
            paths,
            [&](const QString& path, QByteArray& container) {
                started = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                fakeCompress(path, container);
            },
            [&] { ++waits; }, ContainerPrefetch::Limits{1000, 1, 1});
        while (!started)
            std::this_thread::yield();
        const std::optional<QByteArray> first = prefetch.take(0);
        QVERIFY(first);
        QCOMPARE(*first, QByteArray("a"));
        QVERIFY2(waits >= 3, qPrintable(QString::number(waits)));
    }
};

QTEST_GUILESS_MAIN(ContainerPrefetchTest)
#include "ContainerPrefetchTest.moc"
