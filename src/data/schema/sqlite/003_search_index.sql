-- Tessivar vault, schema version 3, SQLite: an index of document names that
-- answers a name search without reading every document.
--
-- A trigram table over the names folded to one letter case. The folding is
-- the program's own (tessivar_fold_case, which every connection of the
-- program registers), the very folding its name compare uses, so a name the
-- search must find always shares the fragment's trigrams; the program then
-- checks each candidate with that compare. A connection without the function
-- cannot change a document's name, rather than leave the index behind.

CREATE VIRTUAL TABLE Document_Name_Index USING fts5 (
    Folded_Name,
    tokenize = 'trigram case_sensitive 1'
);

INSERT INTO Document_Name_Index (rowid, Folded_Name)
SELECT Document_No, tessivar_fold_case(Document_Filename) FROM Document;

CREATE TRIGGER Document_Name_Index_Insert AFTER INSERT ON Document
BEGIN
    INSERT INTO Document_Name_Index (rowid, Folded_Name)
    VALUES (new.Document_No, tessivar_fold_case(new.Document_Filename));
END;

CREATE TRIGGER Document_Name_Index_Update AFTER UPDATE OF Document_No, Document_Filename ON Document
BEGIN
    DELETE FROM Document_Name_Index WHERE rowid = old.Document_No;
    INSERT INTO Document_Name_Index (rowid, Folded_Name)
    VALUES (new.Document_No, tessivar_fold_case(new.Document_Filename));
END;

CREATE TRIGGER Document_Name_Index_Delete AFTER DELETE ON Document
BEGIN
    DELETE FROM Document_Name_Index WHERE rowid = old.Document_No;
END;

UPDATE vault_info SET schema_version = 3;
