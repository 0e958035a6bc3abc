-- Tessivar vault, schema version 6, PostgreSQL: an index for every column a
-- procedure looks rows up by, and an honest row estimate for every
-- set-returning function.
--
-- Runs whole inside one transaction opened by the program.

-- Giving a check-out back and the list of check-outs find the holder's
-- import-list entries by document.
CREATE INDEX IF NOT EXISTS importdoclist_document_no_idx ON importdoclist (document_no);

-- The list of check-outs reads only the documents that are out, a few among
-- many thousands.
CREATE INDEX IF NOT EXISTS document_checked_out_idx ON document (document_no) WHERE document_status = 'OUT';

-- Version 3 replaced usp_q_find_document, which put its estimate back to the
-- default of a thousand rows; the functions of version 4 never had one.
-- Each one below returns at most one row, or a short list.
ALTER FUNCTION usp_q_find_document(text, smallint) ROWS 100;
ALTER FUNCTION usp_q_export_base(int, int, text) ROWS 1;
ALTER FUNCTION usp_q_released_check_out(int) ROWS 1;
ALTER FUNCTION usp_q_checked_out_documents() ROWS 20;

UPDATE vault_info SET schema_version = 6;
