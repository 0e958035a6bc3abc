-- Tessivar vault, schema version 6 (SQLite): an index for every column a
-- procedure looks rows up by.

-- Giving a check-out back and the list of check-outs find the holder's
-- import-list entries by document.
CREATE INDEX IF NOT EXISTS ImportDocList_By_Document ON ImportDocList (Document_No);

-- The list of check-outs reads only the documents that are out, a few among
-- many thousands.
CREATE INDEX IF NOT EXISTS Document_Checked_Out ON Document (Document_No) WHERE Document_Status = 'OUT';

UPDATE vault_info SET schema_version = 6;
