#pragma once

// The database defaults held in memory and the QuickGraph switch.

#include <QString>

#include "sqlitedb.h"

namespace tilm {

// Default enquiry period in days (Settings row DefDaysBack).
extern qint16 DaysBack;
// Toolbar key of the last used download device (Settings row DefDownloadDevice).
extern QString LastDownloadDevice;
// While true a click in the blocks list opens the block's graphs.
extern bool QuickGraphOn;
// The QuickGraph key as last read by the settings-file reader.
extern QString QuickGraphText;

// Reads DefDaysBack and DefDownloadDevice, adding the rows (7 and "") when missing.
void LoadSettingsTableValues(SqliteDb& db);
// Writes DaysBack and LastDownloadDevice back into their rows; writes
// nothing when the rows hold them already.
void SaveSettingsTableValues(SqliteDb& db);

// A Settings row's value, or defaultValue when the row is missing.
QString ReadSettingsRow(SqliteDb& db, const QString& key, const QString& defaultValue = {});
// Replaces a Settings row (delete the key, add a new row).
void ReplaceSettingsRow(SqliteDb& db, const QString& key, const QString& value);

// Stores QuickGraphOn under the product name ("True"/"False").
void SaveQuickGraphSetting();
// "QuickGraph ON" or "QuickGraph OFF" in the current language (strings 61, 62).
QString QuickGraphStateText();

}  // namespace tilm
