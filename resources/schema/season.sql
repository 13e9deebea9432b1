-- Tables of a season database. The template TilmDefDB.mdb is built from this
-- file (and readings.sql for Data_Prof_Def) when the program is built.
-- Dates are text YYYY-MM-DD, times HH:MM:SS, Yes/No is 0/1.

CREATE TABLE Block (
    Block_ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Block_Desc TEXT,
    Cultivar_No INTEGER DEFAULT 0,
    Irr_Reccom_ID INTEGER DEFAULT 0
);

CREATE TABLE Block_Profile (
    Block_ID INTEGER NOT NULL,
    Profile_ID INTEGER NOT NULL
);
CREATE INDEX Block_Profile_Block ON Block_Profile (Block_ID);
CREATE UNIQUE INDEX Block_Profile_Profile ON Block_Profile (Profile_ID);

CREATE TABLE Profile (
    Profile_ID INTEGER PRIMARY KEY,
    senFact INTEGER DEFAULT 0,
    Hardware_ID INTEGER,
    Irr_Reccom_Scale INTEGER,
    Root_Dist_1 REAL DEFAULT 10, Root_Dist_2 REAL DEFAULT 10, Root_Dist_3 REAL DEFAULT 10,
    Root_Dist_4 REAL DEFAULT 10, Root_Dist_5 REAL DEFAULT 10, Root_Dist_6 REAL DEFAULT 10,
    Root_Dist_7 REAL DEFAULT 10, Root_Dist_8 REAL DEFAULT 10, Root_Dist_9 REAL DEFAULT 10,
    Root_Dist_10 REAL DEFAULT 10,
    temp_type INTEGER DEFAULT 0,
    Temp_Type_Min REAL DEFAULT 0,
    Temp_Type_Max REAL DEFAULT 100,
    Plant_Range_Volt REAL DEFAULT 2.5,
    Plant_Range_Dist REAL DEFAULT 6000,
    AVEWeight TEXT DEFAULT '1',
    URAW REAL DEFAULT 0,
    LRAW REAL DEFAULT 0,
    ROOTURAW REAL DEFAULT 100,
    ROOTLRAW REAL DEFAULT 0
);

CREATE TABLE Hardware_Type (
    Hardware_ID INTEGER PRIMARY KEY,
    Hardware_Desc TEXT,
    Active INTEGER DEFAULT 1,
    SenCount INTEGER DEFAULT 0,
    SenDepth1 INTEGER DEFAULT 0, SenDepth2 INTEGER DEFAULT 0, SenDepth3 INTEGER DEFAULT 0,
    SenDepth4 INTEGER DEFAULT 0, SenDepth5 INTEGER DEFAULT 0, SenDepth6 INTEGER DEFAULT 0,
    SenDepth7 INTEGER DEFAULT 0, SenDepth8 INTEGER DEFAULT 0, SenDepth9 INTEGER DEFAULT 0,
    SenDepth10 INTEGER DEFAULT 0
);

CREATE TABLE Percep (
    Percep_Date TEXT NOT NULL,
    Rain REAL
);
CREATE UNIQUE INDEX Percep_Day ON Percep (Percep_Date);

CREATE TABLE Irr_Reccom (
    Irr_Reccom_ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Irr_Reccom_Desc TEXT,
    Irr_Reccom_Unit TEXT
);

CREATE TABLE Cultivar (
    Cultivar_No INTEGER PRIMARY KEY AUTOINCREMENT,
    Cultivar_Desc TEXT
);

-- Stages are read back in the order they were inserted (rowid order).
CREATE TABLE CultiData (
    Cultivar_No INTEGER NOT NULL,
    CultiData_Desc TEXT,
    CultiData_Start TEXT,
    CultiData_Full REAL,
    CultiData_reFill REAL
);
CREATE INDEX CultiData_Cultivar ON CultiData (Cultivar_No);

CREATE TABLE Settings (
    Setting TEXT,
    Value TEXT
);
CREATE INDEX Settings_Key ON Settings (Setting);

-- Reference rows. Descriptions are already in the normalised form, so the
-- lookup normalisation changes nothing on a fresh file.
INSERT INTO Hardware_Type (Hardware_ID, Hardware_Desc, Active, SenCount,
    SenDepth1, SenDepth2, SenDepth3, SenDepth4, SenDepth5, SenDepth6) VALUES
    (1, 'Zyvo 50cm (20")', 1, 5, 10, 20, 30, 40, 50, 0),
    (2, 'Zyvo 90cm (36")', 1, 6, 10, 20, 30, 50, 70, 90),
    (3, 'Zyvo 100cm (40")', 1, 6, 10, 20, 40, 60, 80, 100),
    (4, 'Riva 20cm (8")', 1, 2, 10, 20, 0, 0, 0, 0),
    (5, 'Riva 40cm (16")', 1, 4, 10, 20, 30, 40, 0, 0),
    (6, 'Riva 60cm (24")', 1, 6, 10, 20, 30, 40, 50, 60),
    (7, 'Riva 80cm (32")', 1, 6, 10, 20, 30, 40, 60, 80),
    (8, 'Riva 120cm (48")', 1, 6, 10, 20, 40, 60, 90, 120);

INSERT INTO Irr_Reccom (Irr_Reccom_ID, Irr_Reccom_Desc, Irr_Reccom_Unit) VALUES
    (1, 'millimeters', 'mm'),
    (2, 'liters', 'l'),
    (3, 'cubic meters', 'm3'),
    (4, 'inches', '"');

INSERT INTO Cultivar (Cultivar_No, Cultivar_Desc) VALUES (1, 'DEFAULT');
INSERT INTO CultiData (Cultivar_No, CultiData_Desc, CultiData_Start, CultiData_Full, CultiData_reFill) VALUES
    (1, 'Stage 1', '2000-07-01', 20, 50),
    (1, 'Stage 2', '2000-08-01', 20, 50),
    (1, 'Stage 3', '2000-09-01', 20, 50),
    (1, 'Stage 4', '2000-10-01', 20, 50),
    (1, 'Stage 5', '2000-11-01', 20, 50),
    (1, 'Stage 6', '2000-12-01', 20, 50),
    (1, 'Stage 7', '2001-01-01', 20, 50),
    (1, 'Stage 8', '2001-02-01', 20, 50),
    (1, 'Stage 9', '2001-03-01', 20, 50),
    (1, 'Stage 10', '2001-04-01', 20, 50),
    (1, 'Stage 11', '2001-05-01', 20, 50),
    (1, 'Stage 12', '2001-06-01', 20, 50);

INSERT INTO Settings (Setting, Value) VALUES
    ('Metric', '1'),
    ('DefDaysBack', '7'),
    ('DefDownloadDevice', '');
