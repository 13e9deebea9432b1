-- The readings table of one profile. %TABLE% is replaced by the table name
-- (Data_Prof_Def or Data_Prof_<profile number>), which is built from an integer.
CREATE TABLE "%TABLE%" (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Reading_Date TEXT NOT NULL,
    Reading_Time TEXT NOT NULL,
    Depth_1 REAL DEFAULT 0, Depth_2 REAL DEFAULT 0, Depth_3 REAL DEFAULT 0,
    Depth_4 REAL DEFAULT 0, Depth_5 REAL DEFAULT 0, Depth_6 REAL DEFAULT 0,
    Depth_7 REAL DEFAULT 0, Depth_8 REAL DEFAULT 0, Depth_9 REAL DEFAULT 0,
    Depth_10 REAL DEFAULT 0,
    Temp_1 REAL DEFAULT 0, Temp_2 REAL DEFAULT 0, Temp_3 REAL DEFAULT 0,
    Temp_4 REAL DEFAULT 0, Temp_5 REAL DEFAULT 0, Temp_6 REAL DEFAULT 0,
    Temp_7 REAL DEFAULT 0, Temp_8 REAL DEFAULT 0, Temp_9 REAL DEFAULT 0,
    Temp_10 REAL DEFAULT 0,
    Batt_Voltage REAL DEFAULT 0,
    Temp_Sensor REAL DEFAULT 0,
    Rain_Gauge REAL DEFAULT 0
);
CREATE UNIQUE INDEX "%TABLE%_DateTime" ON "%TABLE%" (Reading_Date, Reading_Time);
