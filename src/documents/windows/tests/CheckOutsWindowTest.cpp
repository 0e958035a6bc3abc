// The outstanding check-outs window, on both backends: it lists every
// document that is out with its holder, the time of the check-out and the
// exported path; Release asks for a reason, gives the check-out back and
// logs the administrator and the reason.

#include "DocumentWindowFixture.h"

#include "admin/TfrmAdministration.h"
#include "documents/operations/DocumentOperations.h"
#include "documents/windows/TfrmCheckOuts.h"
#include "widgets/PictureButton.h"

#include <QDir>
#include <QTableWidget>

using documents::TfrmCheckOuts;
using platform::MessageIcon;

// Each test runs once per backend row from initTestCase_data. init builds a fresh fixture for
// every test and logs Ada in at security level 1.
class CheckOutsWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DocumentWindowFixture> f;

    // The window is the program-wide instance and is dereferenced without a check; the fixture is
    // expected to have created it.
    TfrmCheckOuts& window() { return *documents::frmCheckOuts; }

    // A document Bo checked out into his folder, through the operation the
    // Export button runs.
    int checkedOutByBo(const QString& name)
    {
        // Ada adds the document as IN. The document query is then opened on Letters and moved to
        // the new document, because ExportRequest::fromDocumentRow reads the query's current row.
        // The export itself runs in Bo's session at security level 2.
        const QString source = f->writeFile(QStringLiteral("source/") + name, "content");
        const int number = f->addDocumentFrom(f->letters, source, QStringLiteral("IN"), f->ada);
        const QString folder = f->work.filePath(QStringLiteral("bo"));
        QDir().mkpath(folder);
        documents::DocumentOperations& operations = f->window().operations();
        f->dm().usp_q_Document_Administration.close();
        f->dm().usp_q_Document_Administration.setParam(1, f->letters);
        f->dm().usp_q_Document_Administration.open();
        f->dm().usp_q_Document_Administration.locate(QStringLiteral("Document_No"), number);
        operations.exportDocument(
            documents::Session{f->bo, 2, f->letters},
            documents::ExportRequest::fromDocumentRow(f->dm().usp_q_Document_Administration, folder));
        return number;
    }

    QStringList rowTexts(int row)
    {
        QStringList texts;
        // Collects the text of every column of the row, in column order, so the caller can index
        // it by the Column enum.
        for (int column = 0; column < TfrmCheckOuts::ColumnCount; ++column)
            texts << window().lvwCheckOuts->item(row, column)->text();
        return texts;
    }

private Q_SLOTS:
    void initTestCase_data() { addBackendRows(); }

    void init()
    {
        // Skips an unconfigured backend before any fixture is built.
        SKIP_UNCONFIGURED_BACKEND();
        QFETCH_GLOBAL(int, provider);
        f = std::make_unique<DocumentWindowFixture>(data::Provider(provider));
        f->logIn(f->ada, 1);
    }

    void cleanup()
    {
        // The window is program-wide and outlives each test, so it is hidden before the fixture is
        // torn down.
        if (documents::frmCheckOuts)
            documents::frmCheckOuts->hide();
        f.reset();
    }

    void theAdministrationMenuOffersTheWindow()
    {
        admin::TfrmAdministration& menu = *admin::frmAdministration;
        menu.show();
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        // A screenshot is saved only when TESSIVAR_GRAB names a folder.
        if (!qEnvironmentVariableIsEmpty("TESSIVAR_GRAB"))
            menu.grab().save(qEnvironmentVariable("TESSIVAR_GRAB") + QStringLiteral("/admin-menu.png"));
        QVERIFY(menu.btnCheckOuts->isVisibleTo(&menu));
        QCOMPARE(menu.btnCheckOuts->text(), QStringLiteral("Check-outs"));
        QCOMPARE(menu.btnCheckOuts->accessibleName(), QStringLiteral("Check-outs"));
        // Three large buttons, none over another, all inside the body.
        const QRect users = menu.btnUserAdmin->geometry();
        const QRect categories = menu.btnCategoryAdmin->geometry();
        const QRect checkOuts = menu.btnCheckOuts->geometry();
        // All three buttons are checked pairwise, so no two of them overlap.
        QVERIFY(!users.intersects(checkOuts) && !categories.intersects(checkOuts) && !users.intersects(categories));
        QVERIFY(menu.frame.body->rect().contains(checkOuts));
        int shown = 0;
        // The test hands the menu a counter to run when it offers the window. One click must reach
        // it exactly once.
        menu.offerCheckOuts([&shown] { ++shown; });
        menu.btnCheckOuts->click();
        QCOMPARE(shown, 1);
        menu.hide();
    }

    void listsEveryDocumentThatIsOut()
    {
        const int report = checkedOutByBo(QStringLiteral("report.txt"));
        // The second document is IN, not out, so it must not be listed; only Bo's check-out makes
        // a row.
        f->addDocument(f->letters, QStringLiteral("in.txt"), QStringLiteral("IN"), QStringLiteral("1 Bytes"), f->ada);

        window().show();

        QCOMPARE(window().lvwCheckOuts->rowCount(), 1);
        if (!qEnvironmentVariableIsEmpty("TESSIVAR_GRAB"))
            window().grab().save(qEnvironmentVariable("TESSIVAR_GRAB") + QStringLiteral("/check-outs.png"));
        const QStringList texts = rowTexts(0);
        QCOMPARE(texts.at(TfrmCheckOuts::DocumentNo), QString::number(report));
        QCOMPARE(texts.at(TfrmCheckOuts::Filename), QStringLiteral("report.txt"));
        QCOMPARE(texts.at(TfrmCheckOuts::Category), QStringLiteral("Letters"));
        QCOMPARE(texts.at(TfrmCheckOuts::HeldBy), QStringLiteral("Bo Clerk"));
        QVERIFY(!texts.at(TfrmCheckOuts::Since).isEmpty());
        // ExportedTo shows the full path the file was written to in Bo's folder, not only the
        // folder.
        QCOMPARE(texts.at(TfrmCheckOuts::ExportedTo),
                 QDir(f->work.filePath(QStringLiteral("bo"))).filePath(QStringLiteral("report.txt")));
    }

    void releaseAsksForAReasonAndLogsIt_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("released");
        // Only a non-empty reason releases the check-out. A cancelled box (no answer) or a reason
        // of spaces alone leaves it out.
        QTest::newRow("reason given") << true << QStringLiteral("Bo is ill") << true;
        QTest::newRow("input box cancelled") << false << QString() << false;
        QTest::newRow("empty reason") << true << QStringLiteral("   ") << false;
    }

    void releaseAsksForAReasonAndLogsIt()
    {
        QFETCH(bool, answered);
        QFETCH(QString, reason);
        QFETCH(bool, released);
        const int report = checkedOutByBo(QStringLiteral("report.txt"));
        window().show();
        window().lvwCheckOuts->selectRow(0);
        f->dialogs().clear();
        // The answer is queued before the click, so the input box the click opens takes it at
        // once.
        f->dialogs().answerNextInputText(answered ? std::optional<QString>(reason) : std::nullopt);

        window().btnRelease->click();

        // The input box is the first dialog in every case, even when nothing ends up released.
        QCOMPARE(f->dialogs().shown().first().kind, platform::ScriptedDialogs::Kind::InputText);
        if (!released) {
            // When nothing is released, the document stays OUT, its import-list entry stays, and
            // so does its row in the window.
            QCOMPARE(f->inspect().document(report).at(1), QStringLiteral("OUT"));
            QCOMPARE(f->inspect().importList().size(), 1);
            QCOMPARE(window().lvwCheckOuts->rowCount(), 1);
            return;
        }
        // Never checked in since it was added: back to NEW.
        QCOMPARE(f->inspect().document(report).at(1), QStringLiteral("NEW"));
        QVERIFY(f->inspect().importList().isEmpty());
        const QStringList last = f->inspect().log(report).last();
        QCOMPARE(last.at(0), QStringLiteral("Check-out released by Ada Admin (Bo is ill):report.txt"));
        QCOMPARE(last.at(3).toInt(), f->ada);
        QCOMPARE(window().lvwCheckOuts->rowCount(), 0);
        QCOMPARE(f->dialogs().shownMessages().last().icon, MessageIcon::Information);
        QVERIFY(f->dialogs().lastMessage().contains(QStringLiteral("has been released")));
    }

    void releaseWithoutASelectionSaysSo()
    {
        checkedOutByBo(QStringLiteral("report.txt"));
        window().show();
        // With no row selected, Release only shows a message, and Bo's import-list entry is still
        // there.
        window().lvwCheckOuts->clearSelection();
        f->dialogs().clear();
        window().btnRelease->click();
        QCOMPARE(f->dialogs().lastMessage(), QStringLiteral("Please select the check-out to release."));
        QCOMPARE(f->inspect().importList().size(), 1);
    }
};

DOCUMENT_WINDOW_TEST_MAIN(CheckOutsWindowTest)
#include "CheckOutsWindowTest.moc"
