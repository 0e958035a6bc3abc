-- Tessivar vault, schema version 2, PostgreSQL.
--
-- Runs whole inside one transaction opened by the program.

-- Vaults made at version 1 have this index already; it is named here so
-- that both engines' vaults are alike from this version on.
CREATE INDEX IF NOT EXISTS document_container_id_idx ON document (container_id);

-- Row estimates for the set-returning functions. Left at the default of a
-- thousand rows, a call such as the check-out's prepare_document_update
-- looks expensive enough that the planner compiles it to machine code
-- every time, which costs far more than the call itself.
ALTER FUNCTION usp_i_usertable(text, text, text, smallint, text, int) ROWS 1;
ALTER FUNCTION usp_u_usertable(int, text, text, text, smallint, text, int, bytea) ROWS 1;
ALTER FUNCTION usp_i_category(text, smallint, int) ROWS 1;
ALTER FUNCTION usp_u_category(int, text, smallint, int, bytea) ROWS 1;
ALTER FUNCTION usp_i_document(int, text, text, bytea, text, int) ROWS 1;
ALTER FUNCTION prepare_document_update(int, text, boolean, text, int, bytea) ROWS 1;
ALTER FUNCTION usp_q_document_container(int) ROWS 1;
ALTER FUNCTION usp_i_logtable(int, text, text, int, int, text) ROWS 1;
ALTER FUNCTION usp_q_log_document_container(int) ROWS 1;
ALTER FUNCTION usp_i_importdoclist(text, int, int, int) ROWS 1;
-- Lists: a category's documents, a search's matches, one document's log and
-- versions, one user's import list.
ALTER FUNCTION usp_q_document_administration(int) ROWS 100;
ALTER FUNCTION usp_q_find_document(text, smallint) ROWS 100;
ALTER FUNCTION usp_q_document_log(int) ROWS 20;
ALTER FUNCTION usp_q_document_container_history(int) ROWS 10;
ALTER FUNCTION usp_q_importdoclist(int) ROWS 10;

INSERT INTO vault_info (schema_version) VALUES (2);
