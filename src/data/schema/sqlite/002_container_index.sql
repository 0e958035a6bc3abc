-- Tessivar vault, schema version 2 (SQLite).
-- Dropping an unused content asks whether any document still points at it;
-- without this index that question reads every document.

CREATE INDEX Document_By_Container ON Document (Container_ID);

INSERT INTO vault_info (schema_version) VALUES (2);
