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

UPDATE vault_info SET schema_version = 4;
