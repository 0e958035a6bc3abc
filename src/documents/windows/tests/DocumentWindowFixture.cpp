/*
 * Builds the program's windows over a test vault, then gives tests helpers that drive the document
 * window with simulated mouse input, add documents straight through the insert procedure, and read
 * results back from the list model, the stored container or the vault itself. The constructor
 * fills the vault when asked, makes the program folder with Ini/, installs scripted dialogs,
 * starts and connects the program, and only then adds the users and categories through the
 * program's own data module. restartAs and the destructor both hide the waiting window before
 * dropping the program, and the destructor releases the inspector first.
 */
#include "DocumentWindowFixture.h"

#include "documents/operations/tests/OperationsFixture.h"

#include "documents/codec/DocumentContainer.h"
#include "documents/codec/FileSize.h"
#include "platform/Failure.h"
#include "platform/ProgramFolder.h"
#include "widgets/TfrmWaiting.h"
#include "widgets/PictureButton.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QListView>
#include <QTreeView>

using data::testing::addCategory;
using data::testing::addUser;

// Each literal is read as UTF-8 and kept in the order given; an empty initializer gives an empty
// list.
QStringList strings(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts)
        list << QString::fromUtf8(text);
    return list;
}

DocumentWindowFixture::DocumentWindowFixture(data::Provider provider,
                                             const std::function<void(data::testing::TestVault&)>& layVault)
    : vault(provider, layVault ? data::testing::TestVault::Contents::EmptyDatabase
                               : data::testing::TestVault::Contents::Vault)
{
    // layVault runs here, on the vault alone, before the program folder, the dialogs or the
    // connection exist.
    if (layVault)
        layVault(vault);
    // Ini/ has to exist up front, because writeOptions opens its file inside it with QFile, which
    // makes no folders.
    QDir(programFolder.path()).mkdir(QStringLiteral("Ini"));
    platform::setProgramFolder(programFolder.path());
    auto dialogs = std::make_unique<platform::ScriptedDialogs>();
    // The raw pointer is taken before ownership moves to the platform; dialogs() dereferences it,
    // so it is valid only until the destructor installs a replacement.
    m_dialogs = dialogs.get();
    platform::installDialogs(std::move(dialogs));

    startProgram();
    // Users and categories go in through the connected data module; their numbers are kept in the
    // public fields for tests to use as ids.
    data::TDataModule1& data = dm();
    ada = addUser(data, QStringLiteral("Ada Admin"), QStringLiteral("ada"), 1);
    bo = addUser(data, QStringLiteral("Bo Clerk"), QStringLiteral("bo"), 2);
    plans = addCategory(data, QStringLiteral("Plans"), 2, ada);
    letters = addCategory(data, QStringLiteral("Letters"), 1, ada);
    archive = addCategory(data, QStringLiteral("Archive"), 3, ada);
    // The inspector is made last, over the same vault, so the destructor can drop it before the
    // program.
    m_inspector = std::make_unique<VaultInspector>(vault);
}

void DocumentWindowFixture::startProgram()
{
    m_program = std::make_unique<shell::ProgramWindows>();
    // A no-op endProgram means whatever the main window does to end the program does nothing
    // during a test.
    main().endProgram = [] {};
    // The import list is another window's business; it must never block here.
    window().showModal = [](QDialog&) {};
    // The connection is opened only after the windows exist, using the vault's own connection
    // string.
    dm().adoConKorrimad.setConnectionString(vault.connectionString());
    dm().adoConKorrimad.open();
}

void DocumentWindowFixture::restartAs(compact::Edition edition)
{
    // frmWaiting is a global that may be null; it is hidden before the windows are dropped.
    if (widgets::frmWaiting)
        widgets::frmWaiting->hide();
    m_program.reset();
    // The edition is set between tearing down and starting again, so the new windows are made as
    // that edition.
    compact::setEdition(edition);
    startProgram();
}

DocumentWindowFixture::~DocumentWindowFixture()
{
    if (widgets::frmWaiting)
        widgets::frmWaiting->hide();
    // Released in the reverse of construction: inspector, then program, then the platform state.
    m_inspector.reset();
    m_program.reset();
    // Fresh scripted dialogs replace the ones m_dialogs points to, and the program folder is
    // cleared.
    platform::installDialogs(std::make_unique<platform::ScriptedDialogs>());
    platform::setProgramFolder(QString());
}

QString DocumentWindowFixture::optionsFilePath() const
{
    return programFolder.filePath(QStringLiteral("Ini/TessivarOptions.ini"));
}

void DocumentWindowFixture::writeOptions(const QByteArray& iniText)
{
    QFile file(optionsFilePath());
    // A short write counts as failure just like a failed open, and either one throws.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(iniText) != iniText.size())
        throw platform::Failure(QStringLiteral("test fixture cannot write the options file"));
}

void DocumentWindowFixture::logIn(int userId, int level)
{
    shell::TfrmMain& mainWindow = main();
    // The same steps in the same order as after a real login: database active, user id, level
    // narrowed to qint16, buttons, category filter, options.
    mainWindow.SetDatabaseActive(true);
    mainWindow.LoggedInUserID = userId;
    mainWindow.UserSecurityLevel = qint16(level);
    mainWindow.LoginSucceeded = true;
    mainWindow.UpdateButtons(true);
    mainWindow.ApplyCategoryFilter();
    mainWindow.LoadOptions();
    window().show();
    // Waiting for exposure lets later clicks land on real geometry; if the window never shows,
    // this throws.
    if (!QTest::qWaitForWindowExposed(&window()))
        throw platform::Failure(QStringLiteral("test fixture: the document window was not shown"));
}

QString DocumentWindowFixture::writeFile(const QString& relativePath, const QByteArray& bytes) const
{
    return data::testing::writeTestFile(work.filePath(relativePath), bytes);
}

void DocumentWindowFixture::clickCategory(const QString& description)
{
    // The row is found by description in the category dataset, and the same row number is clicked
    // in the list view, so the two are taken to share their order. The first match wins, and no
    // match throws.
    data::TableDataset& categories = dm().adotCategory;
    const int field = categories.fieldIndex(QStringLiteral("Category_Description"));
    QListView* view = window().DBLookupListBox1;
    for (int row = 0; row < categories.recordCount(); ++row) {
        if (categories.valueAt(row, field).toString() != description)
            continue;
        const QModelIndex index = view->model()->index(row, view->modelColumn());
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        return;
    }
    throw platform::Failure(QStringLiteral("test fixture: no category %1 in the list").arg(description));
}

void DocumentWindowFixture::clickHeader(int column)
{
    QHeaderView* header = window().ListView1->header();
    // x is the middle of the section in viewport coordinates: a section starting at 100 and 80
    // wide gives x = 140; y is half the header height.
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

int DocumentWindowFixture::rowOf(int documentNo)
{
    const QString caption = QString::number(documentNo);
    // Compares the Document No text exactly, so 1 does not match "10"; it returns the first
    // matching row, or -1.
    for (int row = 0; row < list().rowCount(); ++row) {
        if (list().text(row, documents::DocumentListModel::DocumentNo) == caption)
            return row;
    }
    return -1;
}

QByteArray DocumentWindowFixture::storedContent(int documentNo)
{
    // Closing before setParam makes the parameter apply on reopening; the query is closed again
    // after the container is read.
    data::StoredProcedure& query = dm().usp_q_Document_Container;
    query.close();
    query.setParam(1, documentNo);
    query.open();
    const QByteArray container = query.value(QStringLiteral("Document_Container")).toByteArray();
    query.close();
    // The container is expanded into a scratch file under work/, read back and removed; every call
    // reuses the same name.
    const QString scratch = work.filePath(QStringLiteral("expanded.tmp"));
    documents::ExpandContainerToFile(scratch, container);
    const QByteArray bytes = readAll(scratch);
    QFile::remove(scratch);
    return bytes;
}

bool DocumentWindowFixture::clickDocument(int documentNo)
{
    const int row = rowOf(documentNo);
    // An unlisted document is reported as false and nothing is clicked.
    if (row < 0)
        return false;
    QTreeView* view = window().ListView1;
    // The click lands at the centre of the Filename cell of that row.
    const QModelIndex index = list().index(row, documents::DocumentListModel::Filename);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    return true;
}

int DocumentWindowFixture::addDocument(int category, const QString& fileName, const QString& status,
                                       const QString& sizeText, int userId)
{
    data::StoredProcedure& proc = dm().usp_i_Document;
    proc.close();
    proc.setParam(1, category);
    proc.setParam(2, fileName);
    proc.setParam(3, status);
    // A null QVariant stores the document with no content; parameter 7 is read after execution for
    // the new number.
    proc.setParamByName(QStringLiteral("@iim_Document_Container"), QVariant());
    proc.setParam(5, sizeText);
    proc.setParam(6, userId);
    proc.execProc();
    return proc.param(7).toInt();
}

int DocumentWindowFixture::addDocumentFrom(int category, const QString& path, const QString& status, int userId)
{
    QByteArray container;
    // The file is compressed into the container; the stored name is the file name without folders,
    // and the size text comes from the size on disk.
    documents::CompressFileToContainer(path, container);
    data::StoredProcedure& proc = dm().usp_i_Document;
    proc.close();
    proc.setParam(1, category);
    proc.setParam(2, QFileInfo(path).fileName());
    proc.setParam(3, status);
    proc.setParamByName(QStringLiteral("@iim_Document_Container"), container);
    proc.setParam(5, documents::FormatFileSize(documents::FileSizeOf(path)));
    proc.setParam(6, userId);
    proc.execProc();
    // The container parameter is cleared after execution, so the shared procedure does not carry
    // these bytes into a later call.
    proc.setParamByName(QStringLiteral("@iim_Document_Container"), QVariant());
    return proc.param(7).toInt();
}

void DocumentWindowFixture::doubleClickDocument(int documentNo)
{
    QTreeView* view = window().ListView1;
    // The default point sits 4 pixels above the bottom of the viewport, in the middle, which is
    // below the last row when the list is short.
    QPoint where(view->viewport()->width() / 2, view->viewport()->height() - 4);
    if (documentNo >= 0) {
        const QModelIndex index = list().index(rowOf(documentNo), documents::DocumentListModel::Filename);
        view->scrollTo(index);
        where = view->visualRect(index).center();
    }
    // A double-click is a click followed by a second press within the
    // double-click time, as the window system delivers it.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, where);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, where);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, where);
}

QStringList DocumentWindowFixture::column(int column)
{
    // Texts come from the model in its current row order, so after sorting they follow the sorted
    // order.
    QStringList texts;
    for (int row = 0; row < list().rowCount(); ++row)
        texts << list().text(row, column);
    return texts;
}

void DocumentWindowFixture::addThroughWindow(const QStringList& paths)
{
    // The answer is queued before the click because the file dialog opens inside New's handler.
    dialogs().answerNextOpenFiles(paths);
    window().btnNew->click();
}

bool DocumentWindowFixture::progressClosed()
{
    // Returns true once the waiting window is hidden, or false after 3000 ms.
    return QTest::qWaitFor([] { return !widgets::frmWaiting->isVisible(); }, 3000);
}

QList<int> DocumentWindowFixture::documentsIn(int category)
{
    QList<int> numbers;
    // Reads the vault directly rather than the program's datasets, in ascending document number.
    for (const QStringList& row :
         inspect().rows(QStringLiteral("SELECT Document_No FROM Document WHERE Category_No = %1 ORDER BY Document_No")
                            .arg(category)))
        numbers << row.first().toInt();
    return numbers;
}

std::unique_ptr<data::TDataModule1> DocumentWindowFixture::secondClient() const
{
    // A separate data module on its own connection to the same vault; the caller owns it, and the
    // connection lives as long as it does.
    auto second = std::make_unique<data::TDataModule1>();
    second->adoConKorrimad.setConnectionString(vault.connectionString());
    second->adoConKorrimad.open();
    return second;
}
