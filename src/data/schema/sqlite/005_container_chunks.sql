-- Tessivar vault, schema version 5 (SQLite): contents of any size.
--
-- A content may now be stored in chunks of a few MiB, so that no single
-- value holds it whole (SQLite refuses a value of a GB and more). The chunks
-- joined in order are the container, the same zlib stream as before.
-- Contents stored before, and those passed whole to usp_i_Document and
-- usp_u_Document, keep their single value in Container.Document_Container;
-- a content in chunks has an empty value there instead (no container is ever
-- empty: the smallest is 8 bytes).

CREATE TABLE Container_Chunk (
    Container_ID INTEGER NOT NULL REFERENCES Container (Container_ID) ON DELETE CASCADE,
    Chunk_No INTEGER NOT NULL,
    Data BLOB NOT NULL,
    PRIMARY KEY (Container_ID, Chunk_No)
);

UPDATE vault_info SET schema_version = 5;
