/*
 * Checks the report layout file format: writing a layout and reading it back gives an equal model
 * and the same text, for the built-in history layout, the shipped history file and a layout with
 * many attributes changed. The shipped file must equal the built-in layout. Each broken text must
 * throw LayoutError with its line, its column, a "Line L, column C: " prefix and a telling phrase,
 * while a missing file throws platform::Failure instead. Runs without a GUI.
 */
#include "reports/engine/HistoryLayout.h"
#include "reports/engine/LayoutFile.h"

#include <QTemporaryDir>
#include <QTest>

using namespace reports;

class LayoutFileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTripKeepsTheModel_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("the fixed history layout") << 0;
        QTest::newRow("the history report file") << 1;
        QTest::newRow("every attribute set") << 2;
    }

    void roundTripKeepsTheModel()
    {
        QFETCH(int, which);
        ReportLayout layout = historyLayout();
        // which picks the source: 0 keeps the built-in layout, 1 reads the shipped file, 2 alters
        // the built-in one.
        if (which == 1) {
            layout = readLayoutFile(QStringLiteral(HISTORY_LAYOUT_FILE));
        } else if (which == 2) {
            layout.font = {QStringLiteral("Calibri"), 8.5, true, true};
            layout.page = {200, 280, 5.5, 6, 7, 8};
            // Adds a text parameter to the first query, so parameters other than the document
            // number also round-trip.
            layout.queries.first().parameters.append(
                {QStringLiteral("Name"), QueryParameter::Type::Text, QStringLiteral("@ivc_Name")});
            ReportElement& element = layout.bands[2].elements[0];
            element.height = 3.25;
            element.font = {QStringLiteral("Times New Roman"), 12, true, true};
            element.color = QColor(0x12, 0x34, 0x56);
            element.alignment = TextAlignment::Right;
            // Frame sides are bit flags, so two sides are combined with a bitwise or.
            element.frame.sides = int(Side::Bottom) | int(Side::Top);
            layout.bands[0].color = QColor(0xee, 0xee, 0xff);
        }
        // The text starts with a version 1 report root.
        const QByteArray written = writeLayoutText(layout);
        QVERIFY2(written.startsWith("<report version=\"1\""), written.left(60).constData());
        const ReportLayout read = readLayoutText(written);
        QVERIFY(read == layout);
        // Writing the read model again must give the same bytes, so the writer keeps nothing the
        // reader drops and writes a given model the same way every time.
        QCOMPARE(writeLayoutText(read), written);

        // The same round trip through a real file in a temporary folder.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("copy.QR2"));
        writeLayoutFile(layout, path);
        QVERIFY(readLayoutFile(path) == layout);
    }

    void historyFileIsTheFixedLayout()
    {
        QVERIFY(readLayoutFile(QStringLiteral(HISTORY_LAYOUT_FILE)) == historyLayout());
    }

    void brokenFilesAreRefusedWithTheirPlace_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("says");
        // A valid start that already has its page, so each case below fails only at its own
        // defect.
        const QByteArray head = "<report version=\"1\">\n  <page/>\n";
        QTest::newRow("empty file") << QByteArray() << 1 << 1 << QStringLiteral("end of document");
        // An empty expected phrase makes the contains check pass for any message, so only the
        // place is checked.
        QTest::newRow("not XML") << QByteArray("History report\n") << 1 << 2 << QStringLiteral("");
        QTest::newRow("another root") << QByteArray("<layout version=\"1\"/>") << 1 << 22
                                      << QStringLiteral("starts with <report>");
        QTest::newRow("newer version") << QByteArray("<report version=\"2\">\n</report>") << 1 << 21
                                       << QStringLiteral("version 2");
        QTest::newRow("no page") << QByteArray("<report version=\"1\">\n</report>\n") << 2 << 10
                                 << QStringLiteral("no <page>");
        QTest::newRow("unclosed band") << head + "  <band kind=\"detail\" height=\"5\">\n</report>\n"
                                       << 4 << 10 << QStringLiteral("");
        QTest::newRow("misspelt attribute") << head + "  <band kind=\"detail\" hieght=\"5\"/>\n</report>\n"
                                            << 3 << 35 << QStringLiteral("no attribute \"hieght\"");
        QTest::newRow("height not a number") << head + "  <band kind=\"detail\" height=\"five\"/>\n</report>\n"
                                             << 3 << 38 << QStringLiteral("must be a number");
        // The refusal lists the accepted kinds, column-header among them.
        QTest::newRow("unknown band kind") << head + "  <band kind=\"footer\" height=\"5\"/>\n</report>\n"
                                           << 3 << 35 << QStringLiteral("column-header");
        // Raw SQL is refused, and so is a query naming a procedure the reader does not accept as a
        // query procedure.
        QTest::newRow("SQL text") << head + "  <sql>DELETE FROM UserTable</sql>\n</report>\n"
                                  << 3 << 8 << QStringLiteral("cannot hold SQL");
        QTest::newRow("a procedure that writes")
            << head + "  <query name=\"Q\" procedure=\"usp_d_ImportDocList\"/>\n</report>\n"
            << 3 << 52 << QStringLiteral("not a query procedure");
        // A field must name a dataset declared by some query.
        QTest::newRow("field of an unknown dataset") << head + "  <band kind=\"detail\" height=\"5\">\n    <field "
                                                               "dataset=\"Nope\" field=\"X\" left=\"0\" top=\"0\"/>\n"
                                                               "  </band>\n</report>\n"
                                                     << 4 << 55 << QStringLiteral("\"Nope\"");
        // Colours must be written as #rrggbb.
        QTest::newRow("bad colour") << head + "  <band kind=\"detail\" height=\"5\" color=\"blue\"/>\n</report>\n"
                                    << 3 << 48 << QStringLiteral("#rrggbb");
        QTest::newRow("stray text") << head + "  hello\n</report>\n" << 4 << 2 << QStringLiteral("\"hello\"");
    }

    void brokenFilesAreRefusedWithTheirPlace()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(QString, says);
        try {
            // Reaching the next line means no exception was thrown.
            readLayoutText(text);
            QFAIL("the broken layout was read");
        } catch (const LayoutError& error) {
            // The place is reported as qint64, so the expected ints are widened before comparing.
            QCOMPARE(error.line(), qint64(line));
            QCOMPARE(error.column(), qint64(column));
            QVERIFY2(error.message().startsWith(QStringLiteral("Line %1, column %2: ").arg(line).arg(column)),
                     qPrintable(error.message()));
            QVERIFY2(error.message().contains(says), qPrintable(error.message()));
        }
    }

    void missingFileIsAFailure()
    {
        QTemporaryDir folder;
        // A file that cannot be opened throws platform::Failure, not LayoutError.
        QVERIFY_THROWS_EXCEPTION(platform::Failure, readLayoutFile(folder.filePath(QStringLiteral("none.QR2"))));
    }
};

QTEST_GUILESS_MAIN(LayoutFileTest)
#include "LayoutFileTest.moc"
