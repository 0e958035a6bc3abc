#include "documents/operations/DocumentProcedures.h"

#include "data/DataModule.h"
#include "documents/codec/DocumentContainer.h"
#include "documents/codec/FileSize.h"
#include "documents/operations/FileNames.h"
#include "platform/Failure.h"

#include <QCoreApplication>

namespace documents {

using platform::Failure;

namespace {

const QString ContainerParameter = QStringLiteral("@iim_Document_Container");
const QString ContainerField = QStringLiteral("Document_Container");

// Takes the single row's container out of an open content query and closes
// the query, so that the result set does not keep the content alive after
// the step that needs it.
QByteArray takeContainer(data::StoredProcedure& query, const QString& missing)
{
    if (query.isEmpty()) {
        query.close();
        throw Failure(missing);
    }
    query.first();
    QByteArray container = query.value(ContainerField).toByteArray();
    query.close();
    return container;
}

// Runs a procedure that carries a document container, then drops the
// parameter's copy of it, also when the call fails.
void executeWithContainer(data::StoredProcedure& procedure)
{
    struct Release {
        data::StoredProcedure& procedure;
        ~Release() { procedure.setParamByName(ContainerParameter, QVariant()); }
    } release{procedure};
    procedure.execProc();
}

} // namespace

void ProcessPendingEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

DocumentProcedures::DocumentProcedures(data::TDataModule1& dataModule, Session session)
    : m_dm(dataModule), m_session(std::move(session))
{
}

NewDocument DocumentProcedures::AddNewDocument(const QString& path)
{
    data::StoredProcedure& proc = m_dm.usp_i_Document;
    proc.close();
    proc.setParam(1, m_session.categoryNo());
    proc.setParam(2, LocalFileName(path));
    proc.setParam(3, QStringLiteral("NEW"));
    {
        QByteArray container;
        CompressFileToContainer(path, container);
        proc.setParamByName(ContainerParameter, container);
    }
    proc.setParam(6, m_session.userId);
    ProcessPendingEvents();
    const QString sizeText = FormatFileSize(FileSizeOf(path));
    ProcessPendingEvents();
    proc.setParam(5, sizeText);
    ProcessPendingEvents();
    executeWithContainer(proc);
    return NewDocument{proc.param(7).toInt(), sizeText};
}

void DocumentProcedures::WriteActivityLog(int documentNo, const QString& sizeText, const QString& description,
                                          const QString& status)
{
    data::StoredProcedure& proc = m_dm.usp_i_LogTable;
    proc.close();
    proc.setParam(1, documentNo);
    proc.setParam(2, description);
    proc.setParam(3, sizeText);
    proc.setParam(4, m_session.userId);
    proc.setParam(5, m_session.categoryNo());
    proc.setParam(6, status);
    proc.execProc();
}

void DocumentProcedures::WriteCheckOutLog(int documentNo, const QString& sizeText, const QString& description)
{
    WriteActivityLog(documentNo, sizeText, description, QStringLiteral("OUT"));
}

void DocumentProcedures::MarkDocumentOut(int documentNo, const QByteArray& rowVersion)
{
    data::StoredProcedure& proc = m_dm.usp_u_Document;
    proc.close();
    proc.setParam(1, documentNo);
    proc.setParam(2, QStringLiteral("OUT"));
    // The same object carries a check-in's content: both are set to null
    // here, or the last check-in's content and size would be stored again.
    proc.setParamByName(ContainerParameter, QVariant());
    proc.setParam(4, QVariant());
    proc.setParam(5, m_session.userId);
    proc.setParam(6, rowVersion);
    proc.execProc();
}

void DocumentProcedures::OpenDocumentContainer(int documentNo)
{
    data::StoredProcedure& proc = m_dm.usp_q_Document_Container;
    proc.close();
    proc.setParam(1, documentNo);
    proc.open();
}

void DocumentProcedures::ExportDocumentContainer(int documentNo, const QString& target, const QString& sizeText,
                                                 const QString& description)
{
    WriteCheckOutLog(documentNo, sizeText, description);
    ProcessPendingEvents();
    const QByteArray container = takeContainer(
        m_dm.usp_q_Document_Container, QStringLiteral("Document %1 has no stored content.").arg(documentNo));
    ExpandContainerToFile(target, container);
}

void DocumentProcedures::AddImportListEntry(const QString& path, int documentNo)
{
    data::StoredProcedure& proc = m_dm.usp_i_ImportDocList;
    proc.close();
    proc.setParam(1, path);
    proc.setParam(2, m_session.categoryNo());
    proc.setParam(3, m_session.userId);
    proc.setParam(4, documentNo);
    proc.execProc();
}

void DocumentProcedures::UpdateDocumentContainer(int documentNo, const QString& path, const QString& status,
                                                 const QString& sizeText)
{
    data::StoredProcedure& proc = m_dm.usp_u_Document;
    proc.close();
    proc.setParam(1, documentNo);
    proc.setParam(2, status);
    {
        QByteArray container;
        CompressFileToContainer(path, container);
        proc.setParamByName(ContainerParameter, container);
    }
    proc.setParam(4, sizeText);
    proc.setParam(5, m_session.userId);
    proc.setParam(6, QVariant());
    executeWithContainer(proc);
}

void DocumentProcedures::OpenImportList()
{
    data::StoredProcedure& proc = m_dm.usp_q_ImportDocList;
    proc.close();
    proc.setParam(1, m_session.userId);
    proc.open();
}

void DocumentProcedures::FindImportListEntry(const QString& importListNo)
{
    if (!m_dm.usp_q_ImportDocList.locate(QStringLiteral("ImportList_No"), importListNo))
        throw Failure(QStringLiteral("Document not found in import list."));
}

bool DocumentProcedures::IsDocumentInImportList(int documentNo)
{
    return m_dm.usp_q_ImportDocList.locate(QStringLiteral("Document_No"), documentNo);
}

void DocumentProcedures::DeleteImportListEntry()
{
    const QVariant entry = m_dm.usp_q_ImportDocList.value(QStringLiteral("ImportList_No"));
    data::StoredProcedure& proc = m_dm.usp_d_ImportDocList;
    proc.close();
    proc.setParam(1, entry);
    proc.execProc();
}

void DocumentProcedures::ExportContentVersion(int logNo, const QString& target)
{
    data::StoredProcedure& proc = m_dm.usp_q_Log_Document_Container;
    proc.close();
    proc.setParam(1, logNo);
    proc.open();
    ProcessPendingEvents();
    const QByteArray container =
        takeContainer(proc, QStringLiteral("Log entry %1 keeps no stored content.").arg(logNo));
    ExpandContainerToFile(target, container);
}

} // namespace documents
