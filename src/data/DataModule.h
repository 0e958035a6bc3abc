#pragma once

#include "data/Connection.h"
#include "data/DataSource.h"
#include "data/ProcedureParameters.h"
#include "data/StoredProcedure.h"
#include "data/TableDataset.h"

namespace data {

// Everything the program knows of its vault in one place: the connection,
// the UserTable and Category datasets with their data sources, and one object
// for each of the sixteen stored procedures, declared here with their
// parameter lists (their positions are named in data::params). Windows use
// these objects directly and never own any.
class TDataModule1 : public QObject {
    Q_OBJECT
public:
    explicit TDataModule1(QObject* parent = nullptr);
    ~TDataModule1() override;

    Connection adoConKorrimad;

    TableDataset adotUser;
    TableDataset adotCategory;
    DataSource datUser;
    DataSource datCategory;

    StoredProcedure usp_i_UserTable;
    StoredProcedure usp_u_UserTable;
    StoredProcedure usp_i_Category;
    StoredProcedure usp_u_Category;
    StoredProcedure usp_i_Document;
    StoredProcedure usp_u_Document;
    StoredProcedure usp_q_Document_Administration;
    StoredProcedure usp_q_Document_Container;
    StoredProcedure usp_q_Find_Document;
    StoredProcedure usp_i_LogTable;
    StoredProcedure usp_q_Document_Log;
    StoredProcedure usp_q_Document_Container_History;
    StoredProcedure usp_q_Log_Document_Container;
    StoredProcedure usp_i_ImportDocList;
    StoredProcedure usp_q_ImportDocList;
    StoredProcedure usp_d_ImportDocList;

    // Added by vault version 4: giving check-outs back.
    StoredProcedure usp_u_Document_Release;
    StoredProcedure usp_q_Checked_Out_Documents;
    StoredProcedure usp_q_Released_Check_Out;
    // And knowing what an export wrote.
    StoredProcedure usp_i_Export_Base;
    StoredProcedure usp_q_Export_Base;
    StoredProcedure usp_u_Document_Check_In_Unchanged;
    // Added by vault version 5: contents of any size, in chunks.
    StoredProcedure usp_i_Container_Chunk;
    StoredProcedure usp_i_Document_Chunked;
    StoredProcedure usp_u_Document_Chunked;
    StoredProcedure usp_q_Container_Chunk;

    // Categories whose level is at or below the user's rank (level number
    // greater than or equal to the user's).
    void applyCategoryFilter(int userSecurityLevel);
    // Moves adotUser to the user with this login name; false when none.
    bool locateUser(const QString& loginName);

    QList<StoredProcedure*> procedures();
};

// The program's one data module, created first at start-up.
extern TDataModule1* DataModule1;

// The program's data module; a failure when none has been created yet.
TDataModule1& dataModule();

} // namespace data
