-- Tessivar vault, schema version 3, PostgreSQL: a trigram index of document
-- names that answers a name search without reading every document.

-- pg_trgm is a trusted extension, so a vault owner who may create objects in
-- the database can add it without being a superuser. Where it cannot be had,
-- the vault goes on without the index: the search finds the same documents,
-- only more slowly.
DO $$
BEGIN
    CREATE EXTENSION IF NOT EXISTS pg_trgm;
EXCEPTION WHEN OTHERS THEN
    RAISE NOTICE 'Document names are searched without an index: %', SQLERRM;
END;
$$;

-- The extension may live in a schema of its own choosing (one installed
-- before this step, by someone else): name its operator class in full.
DO $$
DECLARE
    trgm_schema name;
BEGIN
    SELECT n.nspname INTO trgm_schema
      FROM pg_opclass AS o
      JOIN pg_namespace AS n ON n.oid = o.opcnamespace
      JOIN pg_am AS a ON a.oid = o.opcmethod
     WHERE o.opcname = 'gin_trgm_ops' AND a.amname = 'gin'
     LIMIT 1;
    IF trgm_schema IS NOT NULL THEN
        EXECUTE format('CREATE INDEX document_filename_trgm ON document USING gin (lower(document_filename) %I.gin_trgm_ops)',
                       trgm_schema);
    END IF;
END;
$$;

-- The same rule as before, a case-ignoring "contains" with every character
-- taken as it stands, now written as a LIKE whose wildcard characters are
-- escaped, which the index can answer; strpos still has the last word.
-- Plain SQL, so that the planner inlines it and sees the text as a constant.
CREATE OR REPLACE FUNCTION usp_q_find_document(p_filename text, p_security_level smallint)
RETURNS TABLE (category_description text, category_no int, document_no int,
               document_status text, document_filename text)
LANGUAGE sql STABLE AS $$
    SELECT c.category_description::text, c.category_no, d.document_no,
           d.document_status::text, d.document_filename::text
      FROM document AS d
      JOIN category AS c ON c.category_no = d.category_no
     WHERE c.category_security_level >= p_security_level
       AND (p_filename IS NULL OR p_filename = ''
            OR (lower(d.document_filename)
                    LIKE '%' || replace(replace(replace(lower(p_filename), E'\\', E'\\\\'), '%', E'\\%'), '_', E'\\_')
                         || '%' ESCAPE E'\\'
                AND strpos(lower(d.document_filename), lower(p_filename)) > 0))
     ORDER BY c.category_description, d.document_filename, d.document_no;
$$;

UPDATE vault_info SET schema_version = 3;
