-- Tessivar vault, schema version 2, PostgreSQL: a placeholder step that
-- changes nothing but the recorded version.
UPDATE vault_info SET schema_version = 2;
