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

UPDATE vault_info SET schema_version = 4;
