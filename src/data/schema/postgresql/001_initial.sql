-- Tessivar vault, schema version 1, PostgreSQL.
--
-- Runs whole inside one transaction opened by the program; it holds no
-- transaction statements of its own.
--
-- The program reaches documents, the activity log and the import list only
-- through the functions below; usertable and category are also read directly.
-- Every refusal is raised as an exception whose text the program shows as it
-- stands, word for word the same as the SQLite vault's.

CREATE TABLE vault_info (
    schema_version int NOT NULL
);

-- Row versions: eight bytes, new on every insert and update of a row, so that
-- an update can refuse to overwrite a row that changed since it was read.
CREATE SEQUENCE row_version_seq;

CREATE FUNCTION set_row_version() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    NEW."timestamp" := int8send(nextval('row_version_seq'));
    RETURN NEW;
END;
$$;

CREATE TABLE usertable (
    user_id             serial PRIMARY KEY,
    user_call_name      varchar(50),
    user_name           varchar(25) UNIQUE,
    user_password       bytea,
    user_security_level smallint,
    user_department     varchar(25),
    user_id2            int,
    "timestamp"         bytea NOT NULL
);

CREATE TABLE category (
    category_no             serial PRIMARY KEY,
    category_description    varchar(25),
    category_security_level smallint,
    user_id                 int,
    "timestamp"             bytea NOT NULL
);

-- Each stored content once. A document points at its current content; a log
-- entry that keeps a content version points at the same row instead of a copy.
CREATE TABLE container (
    container_id       bigserial PRIMARY KEY,
    document_container bytea NOT NULL
);
-- Contents arrive zlib-compressed already: keep them out of line without a
-- second, futile compression pass.
ALTER TABLE container ALTER COLUMN document_container SET STORAGE EXTERNAL;

CREATE TABLE document (
    document_no        serial PRIMARY KEY,
    category_no        int NOT NULL REFERENCES category,
    document_filename  varchar(255),
    document_status    varchar(3),
    container_id       bigint REFERENCES container,
    document_file_size varchar(20),
    user_id            int,
    last_changed       timestamptz NOT NULL DEFAULT now(),
    "timestamp"        bytea NOT NULL
);
CREATE INDEX document_category_no_idx ON document (category_no);
CREATE INDEX document_container_id_idx ON document (container_id);

CREATE TABLE logtable (
    log_no             serial PRIMARY KEY,
    document_no        int NOT NULL REFERENCES document,
    log_description    varchar(255),
    document_file_size varchar(20),
    user_id            int,
    category_no        int,
    status             varchar(3),
    logged_at          timestamptz NOT NULL DEFAULT now(),
    container_id       bigint REFERENCES container
);
CREATE INDEX logtable_document_no_idx ON logtable (document_no);
CREATE INDEX logtable_container_id_idx ON logtable (container_id);

CREATE TABLE importdoclist (
    importlist_no   serial PRIMARY KEY,
    importlist_path varchar(255),
    category_no     int,
    user_id         int,
    document_no     int
);
CREATE INDEX importdoclist_user_id_idx ON importdoclist (user_id);

CREATE TRIGGER usertable_row_version BEFORE INSERT OR UPDATE ON usertable
    FOR EACH ROW EXECUTE FUNCTION set_row_version();
CREATE TRIGGER category_row_version BEFORE INSERT OR UPDATE ON category
    FOR EACH ROW EXECUTE FUNCTION set_row_version();
CREATE TRIGGER document_row_version BEFORE INSERT OR UPDATE ON document
    FOR EACH ROW EXECUTE FUNCTION set_row_version();

-- Refuses a text longer than its column rather than cutting it silently.
CREATE FUNCTION check_length(value text, column_name text, max_length int) RETURNS void
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF char_length(value) > max_length THEN
        RAISE EXCEPTION 'The value for % is longer than % characters.', column_name, max_length;
    END IF;
END;
$$;

------------------------------------------------------------------------------
-- Users

CREATE FUNCTION usp_i_usertable(
    p_call_name text, p_user_name text, p_password text,
    p_security_level smallint, p_department text, p_user_id2 int)
RETURNS TABLE (oi_user_id int)
LANGUAGE plpgsql AS $$
#variable_conflict use_column
BEGIN
    PERFORM check_length(p_call_name, 'User_Call_Name', 50);
    PERFORM check_length(p_user_name, 'User_Name', 25);
    PERFORM check_length(p_password, 'User_Password', 50);
    PERFORM check_length(p_department, 'User_Department', 25);
    BEGIN
        INSERT INTO usertable AS u (user_call_name, user_name, user_password,
                                    user_security_level, user_department, user_id2)
        VALUES (p_call_name, p_user_name, convert_to(p_password, 'UTF8'),
                p_security_level, p_department, p_user_id2)
        RETURNING u.user_id INTO oi_user_id;
    EXCEPTION WHEN unique_violation THEN
        RAISE EXCEPTION 'The login name "%" is already in use.', p_user_name;
    END;
    RETURN NEXT;
END;
$$;

CREATE FUNCTION usp_u_usertable(
    p_user_id int, p_call_name text, p_user_name text, p_password text,
    p_security_level smallint, p_department text, p_user_id2 int, p_row_version bytea)
RETURNS TABLE (ii_user_id int)
LANGUAGE plpgsql AS $$
#variable_conflict use_column
BEGIN
    PERFORM check_length(p_call_name, 'User_Call_Name', 50);
    PERFORM check_length(p_user_name, 'User_Name', 25);
    PERFORM check_length(p_password, 'User_Password', 50);
    PERFORM check_length(p_department, 'User_Department', 25);
    -- One statement tests the row version and writes, so that of two users
    -- saving the same row version exactly one wins.
    BEGIN
        UPDATE usertable AS u
           SET user_call_name = p_call_name,
               user_name = p_user_name,
               user_password = convert_to(p_password, 'UTF8'),
               user_security_level = p_security_level,
               user_department = p_department,
               user_id2 = p_user_id2
         WHERE u.user_id = p_user_id
           AND (p_row_version IS NULL OR u."timestamp" = p_row_version);
    EXCEPTION WHEN unique_violation THEN
        RAISE EXCEPTION 'The login name "%" is already in use.', p_user_name;
    END;
    IF NOT FOUND THEN
        IF EXISTS (SELECT 1 FROM usertable AS u WHERE u.user_id = p_user_id) THEN
            RAISE EXCEPTION 'The row was changed by another user. Refresh and try again.';
        END IF;
        RAISE EXCEPTION 'User % does not exist.', coalesce(p_user_id::text, 'NULL');
    END IF;
    ii_user_id := p_user_id;
    RETURN NEXT;
END;
$$;

------------------------------------------------------------------------------
-- Categories

CREATE FUNCTION usp_i_category(
    p_description text, p_security_level smallint, p_user_id int)
RETURNS TABLE (oi_category_no int)
LANGUAGE plpgsql AS $$
#variable_conflict use_column
BEGIN
    PERFORM check_length(p_description, 'Category_Description', 25);
    INSERT INTO category AS c (category_description, category_security_level, user_id)
    VALUES (p_description, p_security_level, p_user_id)
    RETURNING c.category_no INTO oi_category_no;
    RETURN NEXT;
END;
$$;

CREATE FUNCTION usp_u_category(
    p_category_no int, p_description text, p_security_level smallint,
    p_user_id int, p_row_version bytea)
RETURNS TABLE (ii_category_no int)
LANGUAGE plpgsql AS $$
#variable_conflict use_column
BEGIN
    PERFORM check_length(p_description, 'Category_Description', 25);
    UPDATE category AS c
       SET category_description = p_description,
           category_security_level = p_security_level,
           user_id = p_user_id
     WHERE c.category_no = p_category_no
       AND (p_row_version IS NULL OR c."timestamp" = p_row_version);
    IF NOT FOUND THEN
        IF EXISTS (SELECT 1 FROM category AS c WHERE c.category_no = p_category_no) THEN
            RAISE EXCEPTION 'The row was changed by another user. Refresh and try again.';
        END IF;
        RAISE EXCEPTION 'Category % does not exist.', coalesce(p_category_no::text, 'NULL');
    END IF;
    ii_category_no := p_category_no;
    RETURN NEXT;
END;
$$;

------------------------------------------------------------------------------
-- Documents

-- Checked apart from the insert, so that a large content goes from the
-- call straight into its row without passing through PL/pgSQL.
CREATE FUNCTION check_new_document(p_category_no int, p_filename text, p_status text, p_file_size text)
RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM check_length(p_filename, 'Document_Filename', 255);
    PERFORM check_length(p_status, 'Document_Status', 3);
    PERFORM check_length(p_file_size, 'Document_File_Size', 20);
    IF p_category_no IS NOT NULL
       AND NOT EXISTS (SELECT 1 FROM category AS c WHERE c.category_no = p_category_no) THEN
        RAISE EXCEPTION 'Category % does not exist.', p_category_no;
    END IF;
END;
$$;

CREATE FUNCTION usp_i_document(
    p_category_no int, p_filename text, p_status text, p_container bytea,
    p_file_size text, p_user_id int)
RETURNS TABLE (oi_document_no int)
LANGUAGE sql AS $$
    SELECT check_new_document(p_category_no, p_filename, p_status, p_file_size);
    WITH stored AS (
        INSERT INTO container (document_container)
        SELECT p_container WHERE p_container IS NOT NULL
        RETURNING container_id)
    INSERT INTO document (category_no, document_filename, document_status, container_id,
                          document_file_size, user_id)
    VALUES (p_category_no, p_filename, p_status, (SELECT container_id FROM stored), p_file_size, p_user_id)
    RETURNING document_no;
$$;

-- Without content: a check-out; status, holder and time change, the content
-- and its size stay. With content: a check-in; the content is replaced and the
-- previous one is dropped unless a log entry keeps it as a version.
--
-- The content itself goes from the call straight into its row through plain
-- SQL; the checks and the rest run in PL/pgSQL helpers. Passed through
-- PL/pgSQL, a large content cost about half as much time again as its insert.

-- Refuses bad texts and stale row versions. A check-out is done here and
-- returns no row; for a check-in the document row is locked and the content
-- it held is returned.
CREATE FUNCTION prepare_document_update(
    p_document_no int, p_status text, p_has_content boolean, p_file_size text,
    p_user_id int, p_row_version bytea)
RETURNS TABLE (old_container_id bigint)
LANGUAGE plpgsql AS $$
#variable_conflict use_column
BEGIN
    PERFORM check_length(p_status, 'Document_Status', 3);
    PERFORM check_length(p_file_size, 'Document_File_Size', 20);
    IF NOT p_has_content THEN
        UPDATE document AS d
           SET document_status = p_status,
               user_id = p_user_id,
               last_changed = now()
         WHERE d.document_no = p_document_no
           AND (p_row_version IS NULL OR d."timestamp" = p_row_version);
    ELSE
        SELECT d.container_id INTO old_container_id
          FROM document AS d
         WHERE d.document_no = p_document_no
           AND (p_row_version IS NULL OR d."timestamp" = p_row_version)
           FOR NO KEY UPDATE;
    END IF;
    IF NOT FOUND THEN
        IF EXISTS (SELECT 1 FROM document AS d WHERE d.document_no = p_document_no) THEN
            RAISE EXCEPTION 'The row was changed by another user. Refresh and try again.';
        END IF;
        RAISE EXCEPTION 'Document % does not exist.', coalesce(p_document_no::text, 'NULL');
    END IF;
    IF p_has_content THEN
        RETURN NEXT;
    END IF;
END;
$$;

-- Points a checked-in document at its new content and drops the old content
-- unless a version keeps it.
CREATE FUNCTION finish_check_in(
    p_document_no int, p_status text, p_file_size text, p_user_id int,
    p_old_container_id bigint, p_new_container_id bigint)
RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    UPDATE document AS d
       SET document_status = p_status,
           container_id = p_new_container_id,
           document_file_size = p_file_size,
           user_id = p_user_id,
           last_changed = now()
     WHERE d.document_no = p_document_no;
    IF p_old_container_id IS NOT NULL
       AND NOT EXISTS (SELECT 1 FROM logtable AS l WHERE l.container_id = p_old_container_id)
       AND NOT EXISTS (SELECT 1 FROM document AS d WHERE d.container_id = p_old_container_id) THEN
        DELETE FROM container AS k WHERE k.container_id = p_old_container_id;
    END IF;
END;
$$;

CREATE FUNCTION usp_u_document(
    p_document_no int, p_status text, p_container bytea, p_file_size text,
    p_user_id int, p_row_version bytea)
RETURNS void
LANGUAGE sql AS $$
    WITH prepared AS (
        SELECT old_container_id
          FROM prepare_document_update(p_document_no, p_status, p_container IS NOT NULL,
                                       p_file_size, p_user_id, p_row_version)),
    stored AS (
        INSERT INTO container (document_container)
        SELECT p_container FROM prepared
        RETURNING container_id)
    SELECT finish_check_in(p_document_no, p_status, p_file_size, p_user_id,
                           prepared.old_container_id, stored.container_id)
      FROM prepared CROSS JOIN stored;
$$;

CREATE FUNCTION usp_q_document_administration(p_category_no int)
RETURNS TABLE (document_filename text, document_status text, "timestamp" timestamptz,
               user_call_name text, timestamp_1 bytea, document_no int,
               document_file_size text, user_id int)
LANGUAGE sql STABLE AS $$
    SELECT d.document_filename::text, d.document_status::text, d.last_changed,
           u.user_call_name::text, d."timestamp", d.document_no,
           d.document_file_size::text, d.user_id
      FROM document AS d
      LEFT JOIN usertable AS u ON u.user_id = d.user_id
     WHERE d.category_no = p_category_no
     ORDER BY d.document_no;
$$;

-- Plain SQL, so that the planner inlines it and a large content streams out
-- without being staged in a result store first.
CREATE FUNCTION usp_q_document_container(p_document_no int)
RETURNS TABLE (document_container bytea)
LANGUAGE sql STABLE AS $$
    SELECT k.document_container
      FROM document AS d
      JOIN container AS k ON k.container_id = d.container_id
     WHERE d.document_no = p_document_no;
$$;

-- A "contains" match that ignores letter case; strpos rather than LIKE, so
-- that "%", "_" and "\" in the text are taken as they stand.
CREATE FUNCTION usp_q_find_document(p_filename text, p_security_level smallint)
RETURNS TABLE (category_description text, category_no int, document_no int,
               document_status text, document_filename text)
LANGUAGE sql STABLE AS $$
    SELECT c.category_description::text, c.category_no, d.document_no,
           d.document_status::text, d.document_filename::text
      FROM document AS d
      JOIN category AS c ON c.category_no = d.category_no
     WHERE c.category_security_level >= p_security_level
       AND (p_filename IS NULL OR p_filename = ''
            OR strpos(lower(d.document_filename), lower(p_filename)) > 0)
     ORDER BY c.category_description, d.document_filename, d.document_no;
$$;

------------------------------------------------------------------------------
-- Activity log

-- An entry for an added ("New File:") or checked-in ("IN:") content keeps that
-- content as a version: it shares the document's current container row.
-- The prefixes and this rule are the program's data/LogTexts.h
-- (keepsContentVersion); the two must say the same.
CREATE FUNCTION usp_i_logtable(
    p_document_no int, p_description text, p_file_size text, p_user_id int,
    p_category_no int, p_status text)
RETURNS TABLE (oi_log_no int)
LANGUAGE plpgsql AS $$
#variable_conflict use_column
DECLARE
    version_container_id bigint;
BEGIN
    PERFORM check_length(p_description, 'Log_Description', 255);
    PERFORM check_length(p_file_size, 'Document_File_Size', 20);
    PERFORM check_length(p_status, 'Status', 3);
    IF p_document_no IS NOT NULL THEN
        -- FOR SHARE waits for a check-in of this document in progress, so the
        -- version kept is never a content that is about to be dropped.
        SELECT d.container_id INTO version_container_id
          FROM document AS d
         WHERE d.document_no = p_document_no
           FOR SHARE;
        IF NOT FOUND THEN
            RAISE EXCEPTION 'Document % does not exist.', p_document_no;
        END IF;
        IF p_description IS NULL
           OR NOT (left(p_description, 9) = 'New File:' OR left(p_description, 3) = 'IN:') THEN
            version_container_id := NULL;
        END IF;
    END IF;
    INSERT INTO logtable AS l (document_no, log_description, document_file_size, user_id,
                               category_no, status, container_id)
    VALUES (p_document_no, p_description, p_file_size, p_user_id,
            p_category_no, p_status, version_container_id)
    RETURNING l.log_no INTO oi_log_no;
    RETURN NEXT;
END;
$$;

CREATE FUNCTION usp_q_document_log(p_document_no int)
RETURNS TABLE (document_no int, log_description text, "timestamp" timestamptz,
               user_call_name text, document_file_size text)
LANGUAGE sql STABLE AS $$
    SELECT l.document_no, l.log_description::text, l.logged_at,
           u.user_call_name::text, l.document_file_size::text
      FROM logtable AS l
      LEFT JOIN usertable AS u ON u.user_id = l.user_id
     WHERE l.document_no = p_document_no
     ORDER BY l.log_no;
$$;

CREATE FUNCTION usp_q_document_container_history(p_document_no int)
RETURNS TABLE (log_no int, document_no int, log_description text, "timestamp" timestamptz,
               document_file_size text, user_call_name text)
LANGUAGE sql STABLE AS $$
    SELECT l.log_no, l.document_no, l.log_description::text, l.logged_at,
           l.document_file_size::text, u.user_call_name::text
      FROM logtable AS l
      LEFT JOIN usertable AS u ON u.user_id = l.user_id
     WHERE l.document_no = p_document_no
       AND l.container_id IS NOT NULL
     ORDER BY l.log_no;
$$;

CREATE FUNCTION usp_q_log_document_container(p_log_no int)
RETURNS TABLE (document_container bytea)
LANGUAGE sql STABLE AS $$
    SELECT k.document_container
      FROM logtable AS l
      JOIN container AS k ON k.container_id = l.container_id
     WHERE l.log_no = p_log_no;
$$;

------------------------------------------------------------------------------
-- Import list

CREATE FUNCTION usp_i_importdoclist(
    p_path text, p_category_no int, p_user_id int, p_document_no int)
RETURNS TABLE (oi_importlist_no int)
LANGUAGE plpgsql AS $$
#variable_conflict use_column
BEGIN
    PERFORM check_length(p_path, 'ImportList_Path', 255);
    INSERT INTO importdoclist AS i (importlist_path, category_no, user_id, document_no)
    VALUES (p_path, p_category_no, p_user_id, p_document_no)
    RETURNING i.importlist_no INTO oi_importlist_no;
    RETURN NEXT;
END;
$$;

CREATE FUNCTION usp_q_importdoclist(p_user_id int)
RETURNS TABLE (importlist_no int, importlist_path text, category_no int,
               category_description text, document_no int)
LANGUAGE sql STABLE AS $$
    SELECT i.importlist_no, i.importlist_path::text, i.category_no,
           c.category_description::text, i.document_no
      FROM importdoclist AS i
      LEFT JOIN category AS c ON c.category_no = i.category_no
     WHERE i.user_id = p_user_id
     ORDER BY i.importlist_no;
$$;

CREATE FUNCTION usp_d_importdoclist(p_importlist_no int)
RETURNS void
LANGUAGE plpgsql AS $$
#variable_conflict use_column
BEGIN
    DELETE FROM importdoclist AS i WHERE i.importlist_no = p_importlist_no;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Import list entry % does not exist.', coalesce(p_importlist_no::text, 'NULL');
    END IF;
END;
$$;

INSERT INTO vault_info (schema_version) VALUES (1);
