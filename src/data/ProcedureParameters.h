#pragma once

// The parameters of the sixteen stored procedures by name: each value is the
// parameter's position in its procedure object (0 is the return value), as
// the data module declares them. Callers set parameters through these names,
// and the SQLite backend reads its arguments through them.
//
// A backend receives the parameters after the return value without the
// output-only ones ("o..."), which always come last: the argument of
// position p is argument p - 1, and `inputCount` is how many there are.
namespace data::params {

struct usp_i_UserTable {
    enum : int {
        ivc_User_Call_Name = 1,
        ivc_User_Name,
        ivc_User_Password,
        ii_User_Security_Level,
        ivc_User_Department,
        ii_User_ID2,
        oi_User_ID,
    };
    static constexpr int inputCount = 6;
};

struct usp_u_UserTable {
    enum : int {
        ii_User_ID = 1,
        ivc_User_Call_Name,
        ivc_User_Name,
        ivc_User_Password,
        ii_User_Security_Level,
        ivc_User_Department,
        ii_User_ID2,
        its_TimeStamp,
    };
    static constexpr int inputCount = 8;
};

struct usp_i_Category {
    enum : int {
        ivc_Category_Description = 1,
        isi_Category_Security_Level,
        ii_User_ID,
        oi_Category_No,
    };
    static constexpr int inputCount = 3;
};

struct usp_u_Category {
    enum : int {
        ii_Category_No = 1,
        ivc_Category_Description,
        isi_Category_Security_Level,
        ii_User_ID,
        its_TimeStamp,
    };
    static constexpr int inputCount = 5;
};

struct usp_i_Document {
    enum : int {
        ii_Category_No = 1,
        ivc_Document_Filename,
        ivc_Document_Status,
        iim_Document_Container,
        ivc_Document_File_Size,
        ii_User_ID,
        oi_Document_No,
    };
    static constexpr int inputCount = 6;
};

// Without a container a check-out, with one a check-in.
struct usp_u_Document {
    enum : int {
        ii_Document_No = 1,
        ivc_Document_Status,
        iim_Document_Container,
        ivc_Document_File_Size,
        ii_User_ID,
        its_Timestamp,
    };
    static constexpr int inputCount = 6;
};

struct usp_q_Document_Administration {
    enum : int { ii_Category_No = 1 };
    static constexpr int inputCount = 1;
};

struct usp_q_Document_Container {
    enum : int { ii_Document_No = 1 };
    static constexpr int inputCount = 1;
};

struct usp_q_Find_Document {
    enum : int {
        ivc_Document_FileName = 1,
        isi_Category_Security_Level,
    };
    static constexpr int inputCount = 2;
};

struct usp_i_LogTable {
    enum : int {
        ii_Document_No = 1,
        ivc_Log_Description,
        ivc_Document_File_Size,
        ii_User_ID,
        ii_Category_No,
        ivc_Status,
        oi_Log_No,
    };
    static constexpr int inputCount = 6;
};

struct usp_q_Document_Log {
    enum : int { ii_Document_No = 1 };
    static constexpr int inputCount = 1;
};

struct usp_q_Document_Container_History {
    enum : int { ii_Document_No = 1 };
    static constexpr int inputCount = 1;
};

struct usp_q_Log_Document_Container {
    enum : int { ii_Log_No = 1 };
    static constexpr int inputCount = 1;
};

struct usp_i_ImportDocList {
    enum : int {
        ivc_ImportList_Path = 1,
        ii_Category_No,
        ii_User_ID,
        ii_Document_No,
        oi_ImportList_No,
    };
    static constexpr int inputCount = 4;
};

struct usp_q_ImportDocList {
    enum : int { ii_User_ID = 1 };
    static constexpr int inputCount = 1;
};

struct usp_d_ImportDocList {
    enum : int { ii_ImportList_No = 1 };
    static constexpr int inputCount = 1;
};

// Procedures added by later vault versions (4 on), beside the sixteen.

// Gives a check-out back. The holder undoes their own check-out (User_ID is
// the holder); an administrator releases someone else's, with a reason.
struct usp_u_Document_Release {
    enum : int {
        ii_Document_No = 1,
        ii_Holder_ID,
        ii_User_ID,
        ivc_Log_Description,
        ii_Category_No,
        ivc_Reason,
        its_Timestamp,
        ovc_Document_Status,
    };
    static constexpr int inputCount = 7;
};

struct usp_q_Checked_Out_Documents {
    static constexpr int inputCount = 0;
};

struct usp_q_Released_Check_Out {
    enum : int { ii_ImportList_No = 1 };
    static constexpr int inputCount = 1;
};

// Records what an export wrote: the file's SHA-256 and the content it came
// from (the current content, or a log entry's version).
struct usp_i_Export_Base {
    enum : int {
        ii_Document_No = 1,
        ii_User_ID,
        ivc_Export_Path,
        ivc_Content_Hash,
        ii_Log_No,
    };
    static constexpr int inputCount = 5;
};

struct usp_q_Export_Base {
    enum : int {
        ii_Document_No = 1,
        ii_User_ID,
        ivc_Export_Path,
    };
    static constexpr int inputCount = 3;
};

struct usp_u_Document_Check_In_Unchanged {
    enum : int {
        ii_Document_No = 1,
        ii_User_ID,
        ivc_Log_Description,
        ii_Category_No,
        ii_ImportList_No,
    };
    static constexpr int inputCount = 5;
};

// Contents of any size (vault version 5 on): a content is sent in chunks
// first, then the document is stored or checked in with the content's id;
// it is read back one chunk at a time.
struct usp_i_Container_Chunk {
    enum : int {
        ii_Container_ID = 1, // null for chunk 0: a new content
        ii_Chunk_No,
        iim_Chunk,
        oi_Container_ID,
    };
    static constexpr int inputCount = 3;
};

// usp_i_Document with a content stored in chunks.
struct usp_i_Document_Chunked {
    enum : int {
        ii_Category_No = 1,
        ivc_Document_Filename,
        ivc_Document_Status,
        ii_Container_ID,
        ivc_Document_File_Size,
        ii_User_ID,
        oi_Document_No,
    };
    static constexpr int inputCount = 6;
};

// usp_u_Document's check-in with a content stored in chunks.
struct usp_u_Document_Chunked {
    enum : int {
        ii_Document_No = 1,
        ivc_Document_Status,
        ii_Container_ID,
        ivc_Document_File_Size,
        ii_User_ID,
        its_Timestamp,
    };
    static constexpr int inputCount = 6;
};

// One chunk of a document's current content (Log_No null) or of the version
// kept with a log entry; a content stored whole is its own chunk 0.
struct usp_q_Container_Chunk {
    enum : int {
        ii_Document_No = 1,
        ii_Log_No,
        ii_Chunk_No,
    };
    static constexpr int inputCount = 3;
};

} // namespace data::params
