-- Tessivar vault, schema version 4 (SQLite): check-outs can be given back.
-- The procedures usp_u_Document_Release and usp_q_Checked_Out_Documents need
-- no table of their own; a check-out that an administrator released keeps a
-- note here, keyed by the import-list entry that went with it, so that the
-- holder's later check-in of that file can say who released it and why.

CREATE TABLE Released_Check_Out (
    ImportList_No INTEGER PRIMARY KEY,
    Document_No INTEGER NOT NULL,
    User_ID INTEGER,
    Released_By INTEGER,
    Reason TEXT,
    Released_At TEXT NOT NULL
);

-- What an export wrote: the SHA-256 of the file's bytes and the content they
-- came from, so that a check-in can tell an unchanged file, and a file based
-- on content that someone has replaced since.
CREATE TABLE Export_Base (
    Export_No INTEGER PRIMARY KEY AUTOINCREMENT,
    Document_No INTEGER NOT NULL,
    User_ID INTEGER,
    Export_Path TEXT,
    Content_Hash TEXT,
    Container_ID INTEGER,
    Exported_At TEXT NOT NULL
);
CREATE INDEX Export_Base_By_Document ON Export_Base (Document_No);

UPDATE vault_info SET schema_version = 4;
