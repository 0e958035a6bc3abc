// Replays every input kept under fuzz/regressions/<target>/ through the
// entry point the fuzzer found it with: each once made a reader crash, hang
// or break a round trip.
#include "FuzzEntryPoints.h"

#include <QDir>
#include <QFile>
#include <QTest>

class RegressionReplayTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyTargetHasAFolder()
    {
        for (const QString& target : fuzz::targetNames())
            QVERIFY2(QDir(folder(target)).exists(), qPrintable(target));
    }

    void replay_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("path");
        for (const QString& target : fuzz::targetNames()) {
            const QDir dir(folder(target));
            for (const QString& file : dir.entryList(QDir::Files, QDir::Name))
                QTest::addRow("%s/%s", qPrintable(target), qPrintable(file)) << target << dir.filePath(file);
        }
    }

    void replay()
    {
        QFETCH(QString, target);
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(fuzz::runTarget(target, file.readAll()));
    }

private:
    static QString folder(const QString& target) { return QStringLiteral(TESSIVAR_FUZZ_REGRESSIONS "/") + target; }
};

QTEST_GUILESS_MAIN(RegressionReplayTest)
#include "RegressionReplayTest.moc"
