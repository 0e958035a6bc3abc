// One document's road through the windows, on both backends, as a new user
// walks it: log in, add it, export it, change the file, check it in, list
// its versions, export the first version and check that one in. Every
// state, log entry and content is checked on the way, byte for byte.

#include "DocumentWindowFixture.h"

#include "documents/codec/DocumentContainer.h"
#include "documents/operations/tests/OperationsFixture.h"
#include "documents/windows/TfrmDocContainerHis.h"
#include "documents/windows/TfrmImportDocList.h"
#include "widgets/CheckListView.h"
#include "widgets/PictureButton.h"

#include <QDir>
#include <QFileInfo>
#include <QTableWidget>
#include <QTreeView>

using documents::DocumentListModel;
using documents::TfrmDocContainerHis;
using documents::TfrmImportDocList;

class DocumentRoadTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DocumentWindowFixture> f;

    TfrmImportDocList& importList() { return *documents::frmImportDocList; }
    TfrmDocContainerHis& history() { return *documents::frmDocContainerHis; }

    // The document's row in the document window, without Last Accessed.
    QStringList listedDocument(int documentNo)
    {
        const int row = f->rowOf(documentNo);
        if (row < 0)
            return {};
        QStringList texts;
        for (int column = 0; column < DocumentListModel::ColumnCount; ++column) {
            if (column != DocumentListModel::LastAccessed)
                texts << f->list().text(row, column);
        }
        return texts;
    }

    static QStringList tableRow(const QTableWidget* table, int row)
    {
        QStringList texts;
        for (int column = 0; column < table->columnCount(); ++column)
            texts << table->item(row, column)->text();
        return texts;
    }

    // Import in the document window, the only entry checked, Import, Close.
    void checkInTheOnlyEntry(const QString& expectedPath)
    {
        f->window().btnIn->click();
        QVERIFY(importList().isVisible());
        QCOMPARE(importList().ListView1->rowCount(), 1);
        QCOMPARE(tableRow(importList().ListView1, 0),
                 QStringList({f->inspect().scalar(QStringLiteral("SELECT ImportList_No FROM ImportDocList")),
                              QStringLiteral("Letters"), expectedPath}));
        importList().ListView1->item(0, TfrmImportDocList::ListNumber)->setCheckState(Qt::Checked);
        importList().btnIn->click();
        QVERIFY(f->progressClosed());
        QCOMPARE(importList().ListView1->rowCount(), 0);
        importList().btnClose->click();
        QVERIFY(!importList().isVisible());
    }

private Q_SLOTS:
    void initTestCase_data() { addBackendRows(); }

    void init()
    {
        SKIP_UNCONFIGURED_BACKEND();
        QFETCH_GLOBAL(int, provider);
        f = std::make_unique<DocumentWindowFixture>(data::Provider(provider));
        // The windows the document window opens show without blocking, so
        // the test drives them as the user would.
        f->window().showModal = [](QDialog& window) { window.show(); };
    }

    void cleanup() { f.reset(); }

    void documentRoad()
    {
        const QByteArray first = sampleBytes(3000, 11);
        const QByteArray edited = sampleBytes(5000, 12);
        const QString ada = QString::number(f->ada), letters = QString::number(f->letters);
        const QString out = f->work.filePath(QStringLiteral("out"));
        const QString versions = f->work.filePath(QStringLiteral("versions"));
        QDir().mkpath(out);
        QDir().mkpath(versions);

        // Log in as a level-1 user and choose the category.
        f->logIn(f->ada, 1);
        QVERIFY(f->window().btnVC->isVisible());
        f->clickCategory(QStringLiteral("Letters"));

        // Add: "NEW", with its content.
        f->addThroughWindow({f->writeFile(QStringLiteral("source/report.doc"), first)});
        QVERIFY(f->progressClosed());
        QCOMPARE(f->documentsIn(f->letters).size(), 1);
        const int number = f->documentsIn(f->letters).first();
        const QString documentNo = QString::number(number);
        QCOMPARE(listedDocument(number),
                 QStringList({documentNo, QStringLiteral("report.doc"), QStringLiteral("2.93 KB"),
                              QStringLiteral("NEW"), QStringLiteral("Ada Admin")}));
        QVERIFY(!f->list().text(f->rowOf(number), DocumentListModel::LastAccessed).isEmpty());
        QCOMPARE(f->storedContent(number), first);

        // Export: "OUT" for Ada, the file written, the path on her list.
        QVERIFY(f->clickDocument(number));
        f->dialogs().answerNextBrowseFolder(out);
        f->window().btnOut->click();
        QVERIFY(f->progressClosed());
        const QString exported = out + QStringLiteral("/report.doc");
        QCOMPARE(readAll(exported), first);
        QCOMPARE(listedDocument(number).value(DocumentListModel::Status), QStringLiteral("OUT"));
        QCOMPARE(f->inspect().importList(), QList<QStringList>({{exported, letters, ada, documentNo}}));

        // Change the file and check it in: the new content, "IN".
        f->writeFile(QStringLiteral("out/report.doc"), edited);
        checkInTheOnlyEntry(exported);
        QCOMPARE(listedDocument(number),
                 QStringList({documentNo, QStringLiteral("report.doc"), QStringLiteral("4.88 KB"), QStringLiteral("IN"),
                              QStringLiteral("Ada Admin")}));
        QCOMPARE(f->storedContent(number), edited);
        QCOMPARE(readAll(exported), edited);

        // Its versions: as added, as checked in.
        QVERIFY(f->clickDocument(number));
        f->window().btnVC->click();
        QVERIFY(history().isVisible());
        QCOMPARE(history().ListView1->rowCount(), 2);
        const QStringList firstVersion = tableRow(history().ListView1, 0);
        QCOMPARE(firstVersion.mid(TfrmDocContainerHis::DocNo, 2),
                 QStringList({documentNo, QStringLiteral("New File:report.doc")}));
        QCOMPARE(firstVersion.mid(TfrmDocContainerHis::FileSize), strings({"2.93 KB", "Ada Admin"}));
        QCOMPARE(tableRow(history().ListView1, 1).mid(TfrmDocContainerHis::LogDescription, 1),
                 strings({"IN:report.doc"}));

        // Export the first version: its content comes back, byte for byte,
        // and goes on the list for check-in; the document stays as it is.
        QTest::mouseClick(history().ListView1->viewport(), Qt::LeftButton, {},
                          history().ListView1->visualItemRect(history().ListView1->item(0, 2)).center());
        f->dialogs().answerNextBrowseFolder(versions);
        history().btnOut->click();
        const QString restored = versions + QStringLiteral("/report.doc");
        QCOMPARE(readAll(restored), first);
        QCOMPARE(f->inspect().importList(), QList<QStringList>({{restored, letters, ada, documentNo}}));
        QCOMPARE(f->inspect().document(number).value(1), QStringLiteral("IN"));
        QCOMPARE(f->storedContent(number), edited);
        history().btnClose->click();
        QVERIFY(!history().isVisible());

        // Check that one in: it would replace newer content, so the user is
        // asked, and says yes; the first content is current again.
        f->dialogs().answerNextMessage(platform::MessageButton::Yes);
        checkInTheOnlyEntry(restored);
        QCOMPARE(f->dialogs().shownMessages().size(), 1);
        QVERIFY(f->dialogs().lastMessage().contains(QStringLiteral("Check in anyway?")));
        f->dialogs().clear();
        QCOMPARE(listedDocument(number),
                 QStringList({documentNo, QStringLiteral("report.doc"), QStringLiteral("2.93 KB"), QStringLiteral("IN"),
                              QStringLiteral("Ada Admin")}));
        QCOMPARE(f->storedContent(number), first);
        QVERIFY(f->inspect().importList().isEmpty());

        // The log shows every step.
        auto entry = [&](const char* text, const char* status, const char* size) {
            return QStringList{QString::fromUtf8(text), QString::fromUtf8(status), QString::fromUtf8(size), ada,
                               letters};
        };
        QCOMPARE(f->inspect().log(number),
                 QList<QStringList>({entry("New File:report.doc", "NEW", "2.93 KB"),
                                     entry("OUT:report.doc", "OUT", "2.93 KB"), entry("IN:report.doc", "IN", "4.88 KB"),
                                     entry("Exported from log table:report.doc", "IN", "2.93 KB"),
                                     entry("IN:report.doc", "IN", "2.93 KB")}));

        // The check-in of the old content is a version of its own.
        QVERIFY(f->clickDocument(number));
        f->window().btnVC->click();
        QCOMPARE(history().ListView1->rowCount(), 3);
        const QStringList newest = tableRow(history().ListView1, 2);
        QCOMPARE(newest.value(TfrmDocContainerHis::LogDescription), QStringLiteral("IN:report.doc"));
        QCOMPARE(newest.mid(TfrmDocContainerHis::FileSize), strings({"2.93 KB", "Ada Admin"}));
        history().btnClose->click();

        QCOMPARE(f->dialogs().shownMessages().size(), 0);
        QVERIFY(!f->dm().adoConKorrimad.inTransaction());
    }
};

DOCUMENT_WINDOW_TEST_MAIN(DocumentRoadTest)
#include "DocumentRoadTest.moc"
