/*
 * Creates the one data module that holds the vault connection, the UserTable and Category datasets
 * with their table models, and a stored-procedure object for each procedure the program calls.
 * Each procedure object is built from a fixed parameter list and, for queries, a fixed list of
 * result fields. The first module constructed registers itself in DataModule1, and dataModule()
 * hands it out, throwing until then. After the members exist, the constructor names key fields and
 * may switch Category to sorted order. applyCategoryFilter and locateUser work on the two table
 * datasets through their filter and locate calls.
 */
#include "data/DataModule.h"

#include "compact/Edition.h"
#include "platform/Failure.h"

namespace data {

// Set by the first TDataModule1 constructed and cleared by that same object's destructor, so it is
// null before start-up and after tear-down.
TDataModule1* DataModule1 = nullptr;

// Gives callers a reference instead of the raw pointer, so code that runs before the module
// exists, or after it is destroyed, fails with a readable platform::Failure rather than
// dereferencing null.
TDataModule1& dataModule()
{
    if (!DataModule1)
        throw platform::Failure(QStringLiteral("The data module has not been created."));
    return *DataModule1;
}

namespace {

using K = FieldKind;
using D = ParamDirection;

// First entry of every parameter list below, so each procedure's own parameters start at position
// 1. It is an integer with no size and the ReturnValue direction.
const ParamDef returnValue{QStringLiteral("@RETURN_VALUE"), K::Integer, 0, D::ReturnValue};

// Input parameter. Size 0, the default, is what integers, small integers, blobs and a few text
// parameters such as @ivc_Export_Path get.
ParamDef in(const char* name, K kind, int size = 0)
{
    return {QString::fromLatin1(name), kind, size, D::Input};
}

// Parameter that is sent and read back, always with size 0. Every use below is an integer such as
// @oi_User_ID or @ii_Category_No, except @ovc_Document_Status, which is text.
ParamDef inOut(const char* name, K kind)
{
    return {QString::fromLatin1(name), kind, 0, D::InputOutput};
}

// Table or result column. An empty display format leaves the value to fieldText, and a non-empty
// one is only read for DateTime fields. It is written like "yyyy/mm/dd hh:mm:ss", where mm right
// after an hour means minutes.
FieldDef field(const char* name, K kind, int size = 0, const char* displayFormat = "")
{
    return {QString::fromLatin1(name), kind, size, QString::fromLatin1(displayFormat)};
}

// Columns of the UserTable dataset in row order. User_ID is made its key field in the constructor,
// and User_Name is the column locateUser searches.
QList<FieldDef> userFields()
{
    return {field("User_ID", K::Integer),
            field("User_Call_Name", K::Text, 50),
            field("User_Name", K::Text, 25),
            field("User_Password", K::Bytes, 50),
            field("User_Security_Level", K::SmallInt),
            field("User_Department", K::Text, 25),
            field("User_ID2", K::Integer),
            field("Timestamp", K::Bytes, 8)};
}

// Columns of the Category dataset. Category_Security_Level is what applyCategoryFilter compares,
// and Category_Description is the optional sort column.
QList<FieldDef> categoryFields()
{
    return {field("Category_No", K::Integer),
            field("Category_Description", K::Text, 25),
            field("Category_Security_Level", K::SmallInt),
            field("User_ID", K::Integer),
            field("Timestamp", K::Bytes, 8),
            field("UserName", K::Text, 25)};
}

// The single Blob column shared by the two container queries, usp_q_Document_Container and
// usp_q_Log_Document_Container.
QList<FieldDef> containerField()
{
    return {field("Document_Container", K::Blob)};
}

} // namespace

// Members are built in declaration order, not in the order of this list. So adoConKorrimad exists
// before the datasets and procedures that take it, and each dataset exists before the DataSource
// that wraps it. Every procedure gets the connection, its name, a parameter list starting with
// returnValue and, for queries, the result columns in the order given. Text sizes are fixed per
// parameter: for example 255 for filenames, paths and descriptions, 64 for content hashes, 20 for
// file sizes and 3 for Document_Status.
TDataModule1::TDataModule1(QObject* parent)
    : QObject(parent),
      adotUser(adoConKorrimad, VaultTable::UserTable, QStringLiteral("adotUser"), userFields()),
      adotCategory(adoConKorrimad, VaultTable::Category, QStringLiteral("adotCategory"), categoryFields()),
      datUser(adotUser),
      datCategory(adotCategory),
      usp_i_UserTable(adoConKorrimad, QStringLiteral("usp_i_UserTable;1"),
                      {returnValue, in("@ivc_User_Call_Name", K::Text, 50), in("@ivc_User_Name", K::Text, 25),
                       in("@ivc_User_Password", K::Text, 25), in("@ii_User_Security_Level", K::SmallInt),
                       in("@ivc_User_Department", K::Text, 25), in("@ii_User_ID2", K::Integer),
                       inOut("@oi_User_ID", K::Integer)}),
      usp_u_UserTable(adoConKorrimad, QStringLiteral("usp_u_UserTable;1"),
                      {returnValue, inOut("@ii_User_ID", K::Integer), in("@ivc_User_Call_Name", K::Text, 50),
                       in("@ivc_User_Name", K::Text, 25), in("@ivc_User_Password", K::Text, 25),
                       in("@ii_User_Security_Level", K::SmallInt), in("@ivc_User_Department", K::Text, 25),
                       in("@ii_User_ID2", K::Integer), in("@its_TimeStamp", K::Bytes, 8)}),
      usp_i_Category(adoConKorrimad, QStringLiteral("usp_i_Category;1"),
                     {returnValue, in("@ivc_Category_Description", K::Text, 25),
                      in("@isi_Category_Security_Level", K::SmallInt), in("@ii_User_ID", K::Integer),
                      inOut("@oi_Category_No", K::Integer)}),
      usp_u_Category(adoConKorrimad, QStringLiteral("usp_u_Category;1"),
                     {returnValue, inOut("@ii_Category_No", K::Integer), in("@ivc_Category_Description", K::Text, 25),
                      in("@isi_Category_Security_Level", K::SmallInt), in("@ii_User_ID", K::Integer),
                      in("@its_TimeStamp", K::Bytes, 8)}),
      usp_i_Document(adoConKorrimad, QStringLiteral("usp_i_Document;1"),
                     {returnValue, in("@ii_Category_No", K::Integer), in("@ivc_Document_Filename", K::Text, 255),
                      in("@ivc_Document_Status", K::Text, 3), in("@iim_Document_Container", K::Blob),
                      in("@ivc_Document_File_Size", K::Text, 20), in("@ii_User_ID", K::Integer),
                      inOut("@oi_Document_No", K::Integer)}),
      usp_u_Document(adoConKorrimad, QStringLiteral("usp_u_Document;1"),
                     {returnValue, in("@ii_Document_No", K::Integer), in("@ivc_Document_Status", K::Text, 3),
                      in("@iim_Document_Container", K::Blob), in("@ivc_Document_File_Size", K::Text, 20),
                      in("@ii_User_ID", K::Integer), in("@its_Timestamp", K::Bytes, 8)}),
      usp_q_Document_Administration(adoConKorrimad, QStringLiteral("usp_q_Document_Administration;1"),
                                    {returnValue, in("@ii_Category_No", K::Integer)},
                                    {field("Document_Filename", K::Text, 255), field("Document_Status", K::Text, 3),
                                     field("Timestamp", K::DateTime, 0, "yyyy mm dd hh:mm:ss"),
                                     field("User_Call_Name", K::Text, 50), field("Timestamp_1", K::Bytes, 8),
                                     field("Document_No", K::Integer), field("Document_File_Size", K::Text, 20),
                                     field("User_ID", K::Integer)}),
      usp_q_Document_Container(adoConKorrimad, QStringLiteral("usp_q_Document_Container;1"),
                               {returnValue, in("@ii_Document_No", K::Integer)}, containerField()),
      usp_q_Find_Document(
          adoConKorrimad, QStringLiteral("usp_q_Find_Document;1"),
          {returnValue, in("@ivc_Document_FileName", K::Text, 255), in("@isi_Category_Security_Level", K::SmallInt)},
          {field("Category_Description", K::Text, 25), field("Category_No", K::Integer),
           field("Document_No", K::Integer), field("Document_Status", K::Text, 3),
           field("Document_FileName", K::Text, 255)}),
      usp_i_LogTable(adoConKorrimad, QStringLiteral("usp_i_LogTable;1"),
                     {returnValue, in("@ii_Document_No", K::Integer), in("@ivc_Log_Description", K::Text, 255),
                      in("@ivc_Document_File_Size", K::Text, 20), in("@ii_User_ID", K::Integer),
                      in("@ii_Category_No", K::Integer), in("@ivc_Status", K::Text, 3),
                      inOut("@oi_Log_No", K::Integer)}),
      usp_q_Document_Log(adoConKorrimad, QStringLiteral("usp_q_Document_Log;1"),
                         {returnValue, in("@ii_Document_No", K::Integer)},
                         {field("Document_No", K::Integer), field("Log_Description", K::Text, 255),
                          field("Timestamp", K::DateTime, 0, "yyyy/mm/dd hh:mm:ss"),
                          field("User_Call_Name", K::Text, 50), field("Document_File_Size", K::Text, 20)}),
      usp_q_Document_Container_History(
          adoConKorrimad, QStringLiteral("usp_q_Document_Container_History;1"),
          {returnValue, in("@ii_Document_No", K::Integer)},
          {field("Log_No", K::Integer), field("Document_No", K::Integer), field("Log_Description", K::Text, 255),
           field("Timestamp", K::DateTime, 0, "yyyy/mm/dd hh:mm:ss"), field("Document_File_Size", K::Text, 20),
           field("User_Call_Name", K::Text, 50)}),
      usp_q_Log_Document_Container(adoConKorrimad, QStringLiteral("usp_q_Log_Document_Container;1"),
                                   {returnValue, in("@ii_Log_No", K::Integer)}, containerField()),
      usp_i_ImportDocList(adoConKorrimad, QStringLiteral("usp_i_ImportDocList;1"),
                          {returnValue, in("@ivc_ImportList_Path", K::Text, 255), in("@ii_Category_No", K::Integer),
                           in("@ii_User_ID", K::Integer), in("@ii_Document_No", K::Integer),
                           inOut("@oi_ImportList_No", K::Integer)}),
      usp_q_ImportDocList(
          adoConKorrimad, QStringLiteral("usp_q_ImportDocList;1"), {returnValue, in("@ii_User_ID", K::Integer)},
          {field("ImportList_No", K::Integer), field("ImportList_Path", K::Text, 255), field("Category_No", K::Integer),
           field("Category_Description", K::Text, 25), field("Document_No", K::Integer)}),
      usp_d_ImportDocList(adoConKorrimad, QStringLiteral("usp_d_ImportDocList;1"),
                          {returnValue, in("@ii_ImportList_No", K::Integer)}),
      usp_u_Document_Release(adoConKorrimad, QStringLiteral("usp_u_Document_Release;1"),
                             {returnValue, in("@ii_Document_No", K::Integer), in("@ii_Holder_ID", K::Integer),
                              in("@ii_User_ID", K::Integer), in("@ivc_Log_Description", K::Text, 255),
                              in("@ii_Category_No", K::Integer), in("@ivc_Reason", K::Text, 255),
                              in("@its_Timestamp", K::Bytes, 8), inOut("@ovc_Document_Status", K::Text)}),
      usp_q_Checked_Out_Documents(adoConKorrimad, QStringLiteral("usp_q_Checked_Out_Documents;1"), {returnValue},
                                  {field("Document_No", K::Integer), field("Document_Filename", K::Text, 255),
                                   field("Category_Description", K::Text, 25), field("User_ID", K::Integer),
                                   field("User_Call_Name", K::Text, 50),
                                   field("Checked_Out_At", K::DateTime, 0, "yyyy/mm/dd hh:mm:ss"),
                                   field("ImportList_Path", K::Text, 255), field("Timestamp_1", K::Bytes, 8)}),
      usp_q_Released_Check_Out(adoConKorrimad, QStringLiteral("usp_q_Released_Check_Out;1"),
                               {returnValue, in("@ii_ImportList_No", K::Integer)},
                               {field("User_Call_Name", K::Text, 50),
                                field("Released_At", K::DateTime, 0, "yyyy/mm/dd hh:mm:ss"),
                                field("Reason", K::Text, 255)}),
      usp_i_Export_Base(adoConKorrimad, QStringLiteral("usp_i_Export_Base;1"),
                        {returnValue, in("@ii_Document_No", K::Integer), in("@ii_User_ID", K::Integer),
                         in("@ivc_Export_Path", K::Text), in("@ivc_Content_Hash", K::Text, 64),
                         in("@ii_Log_No", K::Integer)}),
      usp_q_Export_Base(adoConKorrimad, QStringLiteral("usp_q_Export_Base;1"),
                        {returnValue, in("@ii_Document_No", K::Integer), in("@ii_User_ID", K::Integer),
                         in("@ivc_Export_Path", K::Text)},
                        {field("Content_Hash", K::Text, 64), field("Is_Current", K::Integer),
                         field("Changed_By", K::Text, 50), field("Changed_At", K::DateTime, 0, "yyyy/mm/dd hh:mm:ss")}),
      usp_u_Document_Check_In_Unchanged(adoConKorrimad, QStringLiteral("usp_u_Document_Check_In_Unchanged;1"),
                                        {returnValue, in("@ii_Document_No", K::Integer), in("@ii_User_ID", K::Integer),
                                         in("@ivc_Log_Description", K::Text, 255), in("@ii_Category_No", K::Integer),
                                         in("@ii_ImportList_No", K::Integer)}),
      usp_i_Container_Chunk(adoConKorrimad, QStringLiteral("usp_i_Container_Chunk;1"),
                            {returnValue, in("@ii_Container_ID", K::Integer), in("@ii_Chunk_No", K::Integer),
                             in("@iim_Chunk", K::Blob), inOut("@oi_Container_ID", K::Integer)}),
      usp_i_Document_Chunked(adoConKorrimad, QStringLiteral("usp_i_Document_Chunked;1"),
                             {returnValue, in("@ii_Category_No", K::Integer),
                              in("@ivc_Document_Filename", K::Text, 255), in("@ivc_Document_Status", K::Text, 3),
                              in("@ii_Container_ID", K::Integer), in("@ivc_Document_File_Size", K::Text, 20),
                              in("@ii_User_ID", K::Integer), inOut("@oi_Document_No", K::Integer)}),
      usp_u_Document_Chunked(adoConKorrimad, QStringLiteral("usp_u_Document_Chunked;1"),
                             {returnValue, in("@ii_Document_No", K::Integer), in("@ivc_Document_Status", K::Text, 3),
                              in("@ii_Container_ID", K::Integer), in("@ivc_Document_File_Size", K::Text, 20),
                              in("@ii_User_ID", K::Integer), in("@its_Timestamp", K::Bytes, 8)}),
      usp_q_Container_Chunk(adoConKorrimad, QStringLiteral("usp_q_Container_Chunk;1"),
                            {returnValue, in("@ii_Document_No", K::Integer), in("@ii_Log_No", K::Integer),
                             in("@ii_Chunk_No", K::Integer)},
                            {field("Chunk", K::Blob), field("Last_Chunk", K::Integer)})
{
    // Key fields name the column that identifies a record; here Document_No, which is also this
    // query's first column.
    usp_q_Checked_Out_Documents.setKeyField(QStringLiteral("Document_No"));
    // User_ID and Category_No are the first columns of their datasets as well; naming them ties
    // the key to the column by name.
    adotUser.setKeyField(QStringLiteral("User_ID"));
    adotCategory.setKeyField(QStringLiteral("Category_No"));
    // Categories are sorted by description only when compact::sortsCategories() returns true;
    // otherwise no order field is set here.
    if (compact::sortsCategories())
        adotCategory.setOrderBy(QStringLiteral("Category_Description"));
    // Document_No is named as the key although Document_Filename is this query's first column.
    usp_q_Document_Administration.setKeyField(QStringLiteral("Document_No"));
    // History rows are keyed by Log_No, the first result column, not by Document_No.
    usp_q_Document_Container_History.setKeyField(QStringLiteral("Log_No"));
    // ImportList_No is also the only own input of usp_d_ImportDocList and
    // usp_q_Released_Check_Out.
    usp_q_ImportDocList.setKeyField(QStringLiteral("ImportList_No"));
    // Only the first module constructed becomes DataModule1. A later one works on its own members,
    // but dataModule() keeps returning the first.
    if (!DataModule1)
        DataModule1 = this;
}

TDataModule1::~TDataModule1()
{
    // Clears the global only when it points here, so destroying a second module leaves the
    // registered one reachable.
    if (DataModule1 == this)
        DataModule1 = nullptr;
}

void TDataModule1::applyCategoryFilter(int userSecurityLevel)
{
    // Switching the filter off first makes setFilterText store the new condition without
    // rebuilding; switching it on again then rebuilds once with it.
    adotCategory.setFiltered(false);
    // For a user level of 2 the text is "Category_Security_Level >= 2". That keeps levels 2, 3 and
    // higher, drops level 1, and drops rows whose level is null.
    adotCategory.setFilterText(QStringLiteral("Category_Security_Level >= %1").arg(userSecurityLevel));
    adotCategory.setFiltered(true);
}

bool TDataModule1::locateUser(const QString& loginName)
{
    // "USER_NAME" still finds the User_Name column, because field lookup ignores case; the login
    // name is compared with that column's text.
    return adotUser.locate(QStringLiteral("USER_NAME"), loginName);
}

// Returns pointers into this module, valid only while it lives, for the first sixteen procedures
// in declaration order, from usp_i_UserTable through usp_d_ImportDocList.
QList<StoredProcedure*> TDataModule1::procedures()
{
    return {&usp_i_UserTable,
            &usp_u_UserTable,
            &usp_i_Category,
            &usp_u_Category,
            &usp_i_Document,
            &usp_u_Document,
            &usp_q_Document_Administration,
            &usp_q_Document_Container,
            &usp_q_Find_Document,
            &usp_i_LogTable,
            &usp_q_Document_Log,
            &usp_q_Document_Container_History,
            &usp_q_Log_Document_Container,
            &usp_i_ImportDocList,
            &usp_q_ImportDocList,
            &usp_d_ImportDocList};
}

} // namespace data
