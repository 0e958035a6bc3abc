// How long comparing two large text files takes, and whether the window
// stays responsive meanwhile: the comparison alone (decode, diff, counts,
// hashes) for a few kinds of change, then the comparison window on the same
// files with the longest pause between ticks of a 10 ms timer on the GUI
// thread until the result is shown. Prints figures; asserts nothing.
//
//   compare_bench [megabytes]      (default 10)

#include "data/DataModule.h"
#include "documents/operations/ComparisonFiles.h"
#include "documents/operations/Session.h"
#include "documents/windows/TfrmCompare.h"
#include "platform/ScriptedDialogs.h"
#include "widgets/Application.h"
#include "widgets/PictureButton.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

double seconds(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e9;
}

// Lines of prose-like text, about 60 bytes each, until size bytes.
QByteArrayList textLines(qint64 size, quint32 seed)
{
    static const char* const words[] = {"vault",  "document", "check-in", "version", "report", "category",
                                        "office", "content",  "export",   "import",  "the",    "a",
                                        "of",     "and",      "for",      "with",    "server", "file"};
    QRandomGenerator random(seed);
    QByteArrayList lines;
    qint64 total = 0;
    while (total < size) {
        QByteArray line = QByteArray::number(lines.size()) + ':';
        while (line.size() < 55)
            line += ' ' + QByteArray(words[random.bounded(int(std::size(words)))]);
        total += line.size() + 1;
        lines << line;
    }
    return lines;
}

QString writeLines(const QTemporaryDir& folder, const QString& name, const QByteArrayList& lines)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(lines.join('\n') + '\n') < 0)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Every step-th line replaced, and as many inserted elsewhere.
QByteArrayList edited(QByteArrayList lines, int step)
{
    for (int i = step / 2; i < lines.size(); i += step)
        lines[i] = "changed " + lines[i];
    for (int i = step; i < lines.size(); i += step)
        lines.insert(i, QByteArray("an inserted line"));
    return lines;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    widgets::Application app(argc, argv);
    platform::installDialogs(std::make_unique<platform::ScriptedDialogs>());
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 10;
    const qint64 size = megabytes << 20;

    QTemporaryDir folder;
    const QByteArrayList original = textLines(size, 1);
    const QString base = writeLines(folder, QStringLiteral("base.txt"), original);
    struct Case {
        const char* name;
        QString path;
    };
    const Case cases[] = {
        {"identical copy", writeLines(folder, QStringLiteral("same.txt"), original)},
        {"one line in 1000 changed, one in 1000 inserted",
         writeLines(folder, QStringLiteral("sparse.txt"), edited(original, 1000))},
        {"one line in 20 changed, one in 20 inserted",
         writeLines(folder, QStringLiteral("dense.txt"), edited(original, 20))},
        {"an unrelated text of the same size", writeLines(folder, QStringLiteral("other.txt"), textLines(size, 2))},
    };
    std::printf("Comparing %lld MB of text (%lld lines) with:\n", megabytes, qlonglong(original.size()));

    for (const Case& c : cases) {
        QElapsedTimer timer;
        timer.start();
        const documents::Comparison result = documents::compareFiles({base, QStringLiteral("base")}, {c.path, {}});
        std::printf("  %-50s %7.2f s  +%d -%d, %lld rows\n", c.name, seconds(timer.nsecsElapsed()),
                    result.linesAdded, result.linesRemoved, qlonglong(result.rows.size()));
    }

    // The window on the GUI thread: how long the event loop goes without
    // running a 10 ms timer while the comparison runs and is shown.
    data::TDataModule1 dm; // not connected: both sides are files
    documents::DocumentProcedures steps(dm, documents::Session{});
    std::printf("The comparison window (longest pause of the GUI thread's 10 ms timer):\n");
    for (const Case& c : cases) {
        documents::TfrmCompare window;
        window.show();
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTick.nsecsElapsed());
            sinceTick.restart();
        });
        QElapsedTimer total;
        total.start();
        window.compare(steps, documents::CompareItem::file(base), documents::CompareItem::file(c.path));
        const qint64 started = total.nsecsElapsed();
        sinceTick.start();
        ticker.start();
        while (window.isComparing())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // The first paint of the filled view belongs to the stall too.
        window.grdDifferences->viewport()->repaint();
        longest = std::max(longest, sinceTick.nsecsElapsed());
        ticker.stop();
        std::printf("  %-50s %7.2f s in all, start %.3f s, longest pause %.3f s\n", c.name,
                    seconds(total.nsecsElapsed()), seconds(started), seconds(longest));
        window.btnClose->click();
    }
    return 0;
}
