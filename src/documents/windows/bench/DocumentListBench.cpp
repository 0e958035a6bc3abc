// How long the document window takes to list a category of many documents:
// the query alone, the whole refill (query and list texts), the first paint
// of the filled list, and sorting by two columns. Prints figures; asserts
// nothing. Runs on SQLite, and on PostgreSQL too when TESSIVAR_TEST_PG names
// a test server.
//
//   document_list_bench [documents]      (default 100000)

#include "data/DataModule.h"
#include "data/testing/TestVault.h"
#include "documents/windows/TfrmDocumentAdmin.h"
#include "platform/ScriptedDialogs.h"
#include "shell/Program.h"
#include "shell/TfrmMain.h"
#include "widgets/Application.h"

#include <QElapsedTimer>
#include <QTreeView>

#include <cstdio>

namespace {

double seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// Inserts count documents in one transaction, and the commit is reached only after every row has
// been inserted. Status and size cycle with i % 3, so document 4 gets "IN" and "2.50 KB". Returns
// count unchanged.
int insertDocuments(data::TDataModule1& dm, int category, int userId, int count)
{
    data::Transaction transaction(dm.adoConKorrimad);
    data::StoredProcedure& proc = dm.usp_i_Document;
    const QString sizes[] = {QStringLiteral("1024 Bytes"), QStringLiteral("2.50 KB"), QStringLiteral("1.20 MB")};
    const QString statuses[] = {QStringLiteral("NEW"), QStringLiteral("IN"), QStringLiteral("OUT")};
    for (int i = 0; i < count; ++i) {
        proc.close();
        proc.setParam(1, category);
        proc.setParam(2, QStringLiteral("Document %1 of the quarterly report.docx").arg(i));
        proc.setParam(3, statuses[i % 3]);
        // The container parameter is set by name to a null value, so the inserted documents have
        // no stored content.
        proc.setParamByName(QStringLiteral("@iim_Document_Container"), QVariant());
        proc.setParam(5, sizes[i % 3]);
        proc.setParam(6, userId);
        proc.execProc();
    }
    transaction.commit();
    return count;
}

void run(data::Provider provider, int count)
{
    const char* backend = provider == data::Provider::SQLite ? "SQLite" : "PostgreSQL";
    data::testing::TestVault vault(provider);
    shell::ProgramWindows program;
    data::TDataModule1& dm = program.dataModule();
    dm.adoConKorrimad.setConnectionString(vault.connectionString());
    dm.adoConKorrimad.open();

    data::StoredProcedure& user = dm.usp_i_UserTable;
    user.close();
    user.setParam(1, QStringLiteral("Ada Admin"));
    user.setParam(2, QStringLiteral("ada"));
    user.setParam(3, QStringLiteral("pw"));
    user.setParam(4, 1);
    user.setParam(5, QStringLiteral("Office"));
    user.setParam(6, 0);
    user.execProc();
    // The new user's id comes back in output parameter 7 once execProc has run; the category
    // number below comes back the same way, in parameter 4.
    const int userId = user.param(7).toInt();
    data::StoredProcedure& category = dm.usp_i_Category;
    category.close();
    category.setParam(1, QStringLiteral("Letters"));
    category.setParam(2, 1);
    category.setParam(3, userId);
    category.execProc();
    const int categoryNo = category.param(4).toInt();

    QElapsedTimer timer;
    timer.start();
    // Inserting is timed only for the printout; it is setup, not one of the figures.
    insertDocuments(dm, categoryNo, userId, count);
    std::printf("%s: %d documents inserted in %.2f s (setup, not measured)\n", backend, count, seconds(timer));

    shell::TfrmMain& main = program.mainWindow();
    // The login fields and the category filter are set directly on the main window, without a
    // login dialog, so the document window lists the new user's Letters at security level 1.
    main.SetDatabaseActive(true);
    main.LoggedInUserID = userId;
    main.UserSecurityLevel = 1;
    main.ApplyCategoryFilter();
    documents::TfrmDocumentAdmin& window = *documents::frmDocumentAdmin;
    window.show();
    QCoreApplication::processEvents();

    // Each of the three rounds repeats every measurement on the same data.
    for (int round = 1; round <= 3; ++round) {
        timer.restart();
        window.OpenDocumentList();
        const double query = seconds(timer);

        // The refill's own share, apart from the query: the list texts.
        timer.restart();
        // Reads the rows the query just returned into a throwaway list with the model's RowReader.
        // This times the list texts apart from the query; the rows are cleared afterwards.
        const data::StoredProcedure& documents = dm.usp_q_Document_Administration;
        const documents::DocumentListModel::RowReader read(documents);
        QList<documents::DocumentListModel::Row> rows;
        rows.reserve(documents.recordCount());
        for (int row = 0; row < documents.recordCount(); ++row)
            rows.append(read(row));
        const double texts = seconds(timer);
        rows.clear();

        timer.restart();
        // Clicking the first category entry runs the whole refill, so this figure includes the
        // query again as well as the list texts.
        window.DBLookupListBox1Click(0);
        const double refill = seconds(timer);
        window.ListView1->viewport()->repaint();
        // The timer is not restarted after the refill, so this is the time from the click until
        // the list is painted, not the paint alone.
        const double painted = seconds(timer);

        timer.restart();
        // Each column click is timed on its own: the first sorts by Filename, the second by Last
        // Accessed.
        window.ListView1ColumnClick(documents::DocumentListModel::Filename);
        const double sortByName = seconds(timer);
        timer.restart();
        window.ListView1ColumnClick(documents::DocumentListModel::LastAccessed);
        const double sortByDate = seconds(timer);

        std::printf("%s round %d: %d rows listed; query alone %.3f s, list texts alone %.3f s; category click to "
                    "filled list %.3f s, to painted %.3f s; sort by Filename %.3f s, by Last Accessed %.3f s\n",
                    backend, round, window.documentList().rowCount(), query, texts, refill, painted, sortByName,
                    sortByDate);
    }
    window.hide();
}

} // namespace

int main(int argc, char** argv)
{
    // A platform already set in the environment is kept, so the bench can run on a real display;
    // otherwise it runs offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    widgets::Application application(argc, argv);
    // Scripted dialogs answer any message box, so nothing waits for a user.
    platform::installDialogs(std::make_unique<platform::ScriptedDialogs>());
    // An argument that is not a number gives toInt 0, and the bench then lists an empty category.
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;

    run(data::Provider::SQLite, count);
    // The PostgreSQL run happens only when a test server is configured; otherwise a skip line is
    // printed.
    if (data::testing::TestVault::postgresConfigured())
        run(data::Provider::PostgreSQL, count);
    else
        std::printf("PostgreSQL: skipped (TESSIVAR_TEST_PG is not set)\n");
    return 0;
}
