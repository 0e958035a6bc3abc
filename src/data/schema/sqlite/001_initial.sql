-- Tessivar vault, schema version 1 (SQLite).
-- Row versions are 8-byte big-endian numbers from one counter, so a version
-- never repeats within a vault. Times are UTC text "YYYY-MM-DD HH:MM:SS.SSS".

CREATE TABLE vault_info (schema_version INTEGER NOT NULL);

CREATE TABLE row_version_counter (value INTEGER NOT NULL);
INSERT INTO row_version_counter (value) VALUES (0);

CREATE TABLE UserTable (
    User_ID INTEGER PRIMARY KEY AUTOINCREMENT,
    User_Call_Name TEXT,
    User_Name TEXT UNIQUE,
    User_Password BLOB,
    User_Security_Level INTEGER,
    User_Department TEXT,
    User_ID2 INTEGER,
    "Timestamp" BLOB NOT NULL
);

CREATE TABLE Category (
    Category_No INTEGER PRIMARY KEY AUTOINCREMENT,
    Category_Description TEXT,
    Category_Security_Level INTEGER,
    User_ID INTEGER,
    "Timestamp" BLOB NOT NULL
);

-- Each stored content once; a document and the log entries that keep a
-- version of it point at the same row.
CREATE TABLE Container (
    Container_ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Document_Container BLOB NOT NULL
);

CREATE TABLE Document (
    Document_No INTEGER PRIMARY KEY AUTOINCREMENT,
    Category_No INTEGER NOT NULL REFERENCES Category (Category_No),
    Document_Filename TEXT,
    Document_Status TEXT,
    Container_ID INTEGER REFERENCES Container (Container_ID),
    Document_File_Size TEXT,
    User_ID INTEGER,
    Last_Changed TEXT NOT NULL,
    "Timestamp" BLOB NOT NULL
);
CREATE INDEX Document_By_Category ON Document (Category_No);

CREATE TABLE LogTable (
    Log_No INTEGER PRIMARY KEY AUTOINCREMENT,
    Document_No INTEGER NOT NULL REFERENCES Document (Document_No),
    Log_Description TEXT,
    Document_File_Size TEXT,
    User_ID INTEGER,
    Category_No INTEGER,
    Status TEXT,
    Logged_At TEXT NOT NULL,
    Container_ID INTEGER REFERENCES Container (Container_ID)
);
CREATE INDEX LogTable_By_Document ON LogTable (Document_No);
CREATE INDEX LogTable_By_Container ON LogTable (Container_ID);

CREATE TABLE ImportDocList (
    ImportList_No INTEGER PRIMARY KEY AUTOINCREMENT,
    ImportList_Path TEXT,
    Category_No INTEGER,
    User_ID INTEGER,
    Document_No INTEGER
);
CREATE INDEX ImportDocList_By_User ON ImportDocList (User_ID);

INSERT INTO vault_info (schema_version) VALUES (1);
