-- Tessivar vault, schema version 5, PostgreSQL: contents of any size.
--
-- Runs whole inside one transaction opened by the program. A content may now
-- be stored in chunks of a few MiB, sent one call at a time, so that no
-- single value holds it whole: a bytea value stops at 1 GB, and the server
-- and the client would each hold several copies of it. The chunks joined in
-- order are the container, the same zlib stream as before.
--
-- Contents stored before, and those that callers still pass whole to
-- usp_i_document and usp_u_document, keep their single value in
-- container.document_container. A content in chunks has an empty value
-- there instead (no container is ever empty: the smallest is 8 bytes).
-- The sixteen procedures keep their contracts: the two that read a content
-- return it whole, joined from its chunks.

CREATE TABLE container_chunk (
    container_id bigint NOT NULL REFERENCES container ON DELETE CASCADE,
    chunk_no     int NOT NULL,
    data         bytea NOT NULL,
    PRIMARY KEY (container_id, chunk_no)
);
-- Compressed already, like container.document_container.
ALTER TABLE container_chunk ALTER COLUMN data SET STORAGE EXTERNAL;

-- A new chunk must start a new container (chunk 0, no container id) or
-- follow the last chunk of a container in chunks that nothing uses yet.
CREATE FUNCTION check_container_chunk(p_container_id bigint, p_chunk_no int) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    IF p_container_id IS NULL THEN
        IF p_chunk_no IS DISTINCT FROM 0 THEN
            RAISE EXCEPTION 'A new content starts with chunk 0.';
        END IF;
        RETURN;
    END IF;
    PERFORM check_unused_chunked_container(p_container_id);
    IF p_chunk_no IS NULL OR p_chunk_no < 1
       OR NOT EXISTS (SELECT 1 FROM container_chunk AS c
                       WHERE c.container_id = p_container_id AND c.chunk_no = p_chunk_no - 1) THEN
        RAISE EXCEPTION 'Chunk % does not follow the last chunk of content %.',
            coalesce(p_chunk_no::text, 'NULL'), p_container_id;
    END IF;
END;
$$;

-- A content that was stored in chunks and that no document or version uses.
CREATE FUNCTION check_unused_chunked_container(p_container_id bigint) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM container AS k
                    WHERE k.container_id = p_container_id AND octet_length(k.document_container) = 0)
       OR NOT EXISTS (SELECT 1 FROM container_chunk AS c WHERE c.container_id = p_container_id) THEN
        RAISE EXCEPTION 'Content % does not exist or was not stored in chunks.',
            coalesce(p_container_id::text, 'NULL');
    END IF;
    IF EXISTS (SELECT 1 FROM document AS d WHERE d.container_id = p_container_id)
       OR EXISTS (SELECT 1 FROM logtable AS l WHERE l.container_id = p_container_id) THEN
        RAISE EXCEPTION 'Content % is in use and cannot be changed.', p_container_id;
    END IF;
END;
$$;

-- Stores one chunk of a content; without a container id it starts a new
-- content, whose id comes back. Plain SQL, so the chunk goes straight into
-- its row.
CREATE FUNCTION usp_i_container_chunk(p_container_id bigint, p_chunk_no int, p_data bytea)
RETURNS TABLE (oi_container_id bigint)
LANGUAGE sql ROWS 1 AS $$
    SELECT check_container_chunk(p_container_id, p_chunk_no);
    WITH started AS (
        INSERT INTO container (document_container)
        SELECT ''::bytea WHERE p_container_id IS NULL
        RETURNING container_id)
    INSERT INTO container_chunk (container_id, chunk_no, data)
    VALUES (coalesce(p_container_id, (SELECT container_id FROM started)), p_chunk_no, p_data)
    RETURNING container_id;
$$;

-- usp_i_document for a content stored in chunks before.
CREATE FUNCTION usp_i_document_chunked(
    p_category_no int, p_filename text, p_status text, p_container_id bigint,
    p_file_size text, p_user_id int)
RETURNS TABLE (oi_document_no int)
LANGUAGE sql ROWS 1 AS $$
    SELECT check_new_document(p_category_no, p_filename, p_status, p_file_size);
    SELECT check_unused_chunked_container(p_container_id);
    INSERT INTO document (category_no, document_filename, document_status, container_id,
                          document_file_size, user_id)
    VALUES (p_category_no, p_filename, p_status, p_container_id, p_file_size, p_user_id)
    RETURNING document_no;
$$;

-- usp_u_document's check-in for a content stored in chunks before.
CREATE FUNCTION usp_u_document_chunked(
    p_document_no int, p_status text, p_container_id bigint, p_file_size text,
    p_user_id int, p_row_version bytea)
RETURNS void
LANGUAGE sql AS $$
    SELECT check_unused_chunked_container(p_container_id);
    SELECT finish_check_in(p_document_no, p_status, p_file_size, p_user_id,
                           prepared.old_container_id, p_container_id)
      FROM prepare_document_update(p_document_no, p_status, true, p_file_size,
                                   p_user_id, p_row_version) AS prepared;
$$;

-- One chunk of the current content of a document (p_log_no null) or of the
-- version kept with a log entry. A content stored whole is its own chunk 0.
-- Last_Chunk is 1 when no chunk follows, so a reader needs no call past the
-- end.
CREATE FUNCTION usp_q_container_chunk(p_document_no int, p_log_no int, p_chunk_no int)
RETURNS TABLE (chunk bytea, last_chunk int)
LANGUAGE sql STABLE ROWS 1 AS $$
    WITH source AS (
        SELECT CASE WHEN p_log_no IS NULL
                    THEN (SELECT d.container_id FROM document AS d WHERE d.document_no = p_document_no)
                    ELSE (SELECT l.container_id FROM logtable AS l WHERE l.log_no = p_log_no) END AS container_id)
    SELECT k.document_container, 1
      FROM source JOIN container AS k ON k.container_id = source.container_id
     WHERE p_chunk_no = 0 AND octet_length(k.document_container) > 0
    UNION ALL
    SELECT c.data,
           CASE WHEN EXISTS (SELECT 1 FROM container_chunk AS n
                              WHERE n.container_id = c.container_id AND n.chunk_no = p_chunk_no + 1)
                THEN 0 ELSE 1 END
      FROM source JOIN container_chunk AS c
        ON c.container_id = source.container_id AND c.chunk_no = p_chunk_no;
$$;

-- The two readers of whole contents join the chunks for their callers; a
-- value stored empty by a caller stays an empty value.
CREATE OR REPLACE FUNCTION usp_q_document_container(p_document_no int)
RETURNS TABLE (document_container bytea)
LANGUAGE sql STABLE ROWS 1 AS $$
    SELECT CASE WHEN octet_length(k.document_container) > 0 THEN k.document_container
                ELSE coalesce((SELECT string_agg(c.data, ''::bytea ORDER BY c.chunk_no)
                                 FROM container_chunk AS c WHERE c.container_id = k.container_id),
                              ''::bytea) END
      FROM document AS d
      JOIN container AS k ON k.container_id = d.container_id
     WHERE d.document_no = p_document_no;
$$;

CREATE OR REPLACE FUNCTION usp_q_log_document_container(p_log_no int)
RETURNS TABLE (document_container bytea)
LANGUAGE sql STABLE ROWS 1 AS $$
    SELECT CASE WHEN octet_length(k.document_container) > 0 THEN k.document_container
                ELSE coalesce((SELECT string_agg(c.data, ''::bytea ORDER BY c.chunk_no)
                                 FROM container_chunk AS c WHERE c.container_id = k.container_id),
                              ''::bytea) END
      FROM logtable AS l
      JOIN container AS k ON k.container_id = l.container_id
     WHERE l.log_no = p_log_no;
$$;

INSERT INTO vault_info (schema_version) VALUES (5);
