-- Tessivar vault, schema version 4, PostgreSQL: check-outs can be given back.
--
-- Runs whole inside one transaction opened by the program. Adds procedures
-- only; the sixteen of the earlier versions keep their contracts, so an
-- older program goes on working on this vault.

-- A check-out that an administrator released, keyed by the import-list entry
-- that went with it, so that the holder's later check-in of that file can
-- say who released it and why.
CREATE TABLE released_check_out (
    importlist_no int PRIMARY KEY,
    document_no   int NOT NULL,
    user_id       int,
    released_by   int,
    reason        varchar(255),
    released_at   timestamptz NOT NULL DEFAULT now()
);

-- Gives a check-out back: the document returns to "IN" when it was ever
-- checked in and to "NEW" otherwise, the holder's import-list entries for it
-- go, and one log entry (without content) records it. p_holder_id is the
-- user the check-out must belong to; when p_user_id is someone else, an
-- administrator releases it and the entries are remembered with p_reason.
CREATE FUNCTION usp_u_document_release(
    p_document_no int, p_holder_id int, p_user_id int, p_description text,
    p_category_no int, p_reason text, p_row_version bytea)
RETURNS TABLE (ovc_document_status text)
LANGUAGE plpgsql AS $$
#variable_conflict use_column
DECLARE
    doc record;
    restored text;
BEGIN
    PERFORM check_length(p_description, 'Log_Description', 255);
    PERFORM check_length(p_reason, 'Reason', 255);
    SELECT d.document_status, d.user_id, d."timestamp", d.category_no, d.document_file_size
      INTO doc
      FROM document AS d
     WHERE d.document_no = p_document_no
       FOR NO KEY UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Document % does not exist.', coalesce(p_document_no::text, 'NULL');
    END IF;
    IF p_row_version IS NOT NULL AND doc."timestamp" <> p_row_version THEN
        RAISE EXCEPTION 'The row was changed by another user. Refresh and try again.';
    END IF;
    IF doc.document_status IS DISTINCT FROM 'OUT' OR doc.user_id IS DISTINCT FROM p_holder_id THEN
        RAISE EXCEPTION 'The document is no longer checked out to that user. Refresh and try again.';
    END IF;
    restored := CASE WHEN EXISTS (SELECT 1 FROM logtable AS l
                                   WHERE l.document_no = p_document_no
                                     AND left(l.log_description, 3) = 'IN:')
                     THEN 'IN' ELSE 'NEW' END;
    UPDATE document AS d
       SET document_status = restored, user_id = p_user_id, last_changed = now()
     WHERE d.document_no = p_document_no;
    IF p_user_id IS DISTINCT FROM p_holder_id THEN
        INSERT INTO released_check_out (importlist_no, document_no, user_id, released_by, reason)
        SELECT i.importlist_no, i.document_no, i.user_id, p_user_id, p_reason
          FROM importdoclist AS i
         WHERE i.document_no = p_document_no AND i.user_id = p_holder_id
        ON CONFLICT (importlist_no) DO NOTHING;
    END IF;
    DELETE FROM importdoclist AS i WHERE i.document_no = p_document_no AND i.user_id = p_holder_id;
    INSERT INTO logtable (document_no, log_description, document_file_size, user_id, category_no, status)
    VALUES (p_document_no, p_description, doc.document_file_size, p_user_id,
            coalesce(p_category_no, doc.category_no), restored);
    ovc_document_status := restored;
    RETURN NEXT;
END;
$$;
ALTER FUNCTION usp_u_document_release(int, int, int, text, int, text, bytea) ROWS 1;

-- Every document that is out: who holds it, since when (the time of its
-- latest "OUT:" entry) and where the holder's latest entry put the file.
CREATE FUNCTION usp_q_checked_out_documents()
RETURNS TABLE (document_no int, document_filename text, category_description text,
               user_id int, user_call_name text, checked_out_at timestamptz,
               importlist_path text, timestamp_1 bytea)
LANGUAGE sql STABLE AS $$
    SELECT d.document_no, d.document_filename::text, c.category_description::text,
           d.user_id, u.user_call_name::text,
           (SELECT max(l.logged_at) FROM logtable AS l
             WHERE l.document_no = d.document_no AND left(l.log_description, 4) = 'OUT:'),
           (SELECT i.importlist_path::text FROM importdoclist AS i
             WHERE i.document_no = d.document_no AND i.user_id = d.user_id
             ORDER BY i.importlist_no DESC LIMIT 1),
           d."timestamp"
      FROM document AS d
      LEFT JOIN category AS c ON c.category_no = d.category_no
      LEFT JOIN usertable AS u ON u.user_id = d.user_id
     WHERE d.document_status = 'OUT'
     ORDER BY d.document_no;
$$;

-- Who released the check-out that an import-list entry belonged to, when
-- and why; no row when it was not released.
CREATE FUNCTION usp_q_released_check_out(p_importlist_no int)
RETURNS TABLE (user_call_name text, released_at timestamptz, reason text)
LANGUAGE sql STABLE AS $$
    SELECT u.user_call_name::text, r.released_at, r.reason::text
      FROM released_check_out AS r
      LEFT JOIN usertable AS u ON u.user_id = r.released_by
     WHERE r.importlist_no = p_importlist_no;
$$;

-- What an export wrote: the SHA-256 of the file's bytes and the content they
-- came from, so that a check-in can tell an unchanged file, and a file based
-- on content that someone has replaced since.
CREATE TABLE export_base (
    export_no    serial PRIMARY KEY,
    document_no  int NOT NULL,
    user_id      int,
    export_path  text,
    content_hash varchar(64),
    container_id bigint,
    exported_at  timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX export_base_document_no_idx ON export_base (document_no);

-- Records an export: p_log_no null for the document's current content (a
-- check-out or direct open), else the content version of that log entry.
CREATE FUNCTION usp_i_export_base(
    p_document_no int, p_user_id int, p_path text, p_hash text, p_log_no int)
RETURNS void
LANGUAGE plpgsql AS $$
#variable_conflict use_column
BEGIN
    PERFORM check_length(p_hash, 'Content_Hash', 64);
    INSERT INTO export_base (document_no, user_id, export_path, content_hash, container_id)
    SELECT p_document_no, p_user_id, p_path, p_hash,
           CASE WHEN p_log_no IS NULL
                THEN (SELECT d.container_id FROM document AS d WHERE d.document_no = p_document_no)
                ELSE (SELECT l.container_id FROM logtable AS l WHERE l.log_no = p_log_no) END;
END;
$$;

-- The latest export of the document by the user to this path: its hash,
-- whether its content is still the document's current one (1 or 0), and
-- who stored the current content when.
CREATE FUNCTION usp_q_export_base(p_document_no int, p_user_id int, p_path text)
RETURNS TABLE (content_hash text, is_current int, changed_by text, changed_at timestamptz)
LANGUAGE sql STABLE AS $$
    SELECT b.content_hash::text,
           CASE WHEN b.container_id IS NOT DISTINCT FROM d.container_id THEN 1 ELSE 0 END,
           (SELECT u.user_call_name::text FROM logtable AS l LEFT JOIN usertable AS u ON u.user_id = l.user_id
             WHERE l.document_no = d.document_no AND l.container_id = d.container_id
             ORDER BY l.log_no DESC LIMIT 1),
           d.last_changed
      FROM export_base AS b
      JOIN document AS d ON d.document_no = b.document_no
     WHERE b.document_no = p_document_no AND b.user_id = p_user_id AND b.export_path = p_path
     ORDER BY b.export_no DESC
     LIMIT 1;
$$;

-- A check-in of a file whose bytes are those exported from the current
-- content: status "IN" and the log entry, without storing the content again
-- or keeping a version of it; the import-list entry goes.
CREATE FUNCTION usp_u_document_check_in_unchanged(
    p_document_no int, p_user_id int, p_description text, p_category_no int, p_importlist_no int)
RETURNS void
LANGUAGE plpgsql AS $$
#variable_conflict use_column
DECLARE
    size_text text;
BEGIN
    PERFORM check_length(p_description, 'Log_Description', 255);
    UPDATE document AS d
       SET document_status = 'IN', user_id = p_user_id, last_changed = now()
     WHERE d.document_no = p_document_no
    RETURNING d.document_file_size INTO size_text;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Document % does not exist.', coalesce(p_document_no::text, 'NULL');
    END IF;
    INSERT INTO logtable (document_no, log_description, document_file_size, user_id, category_no, status)
    VALUES (p_document_no, p_description, size_text, p_user_id, p_category_no, 'IN');
    DELETE FROM importdoclist AS i WHERE i.importlist_no = p_importlist_no;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Import list entry % does not exist.', coalesce(p_importlist_no::text, 'NULL');
    END IF;
END;
$$;

UPDATE vault_info SET schema_version = 4;
