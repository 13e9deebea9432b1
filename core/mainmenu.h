#pragma once

// Decisions behind the main window's menus and toolbar, kept apart from the
// widgets so they can be checked without a window.

#include <QString>
#include <QStringList>

namespace tilm {

// Set at start-up so that Export Backup asks for a file name.
extern bool InteractiveBackupFlag;
// 1 while the RF base station (the Ranch Systems unit) stays connected and
// is served by its auto-download status window; refreshed from the settings
// BaseRepeat and BaseRepeatRanch at every toolbar click.
extern qint16 BaseRepeatFlag;
extern qint16 BaseRepeatRanchFlag;

// The string ids of the main window's Info menu and of its User Details
// entry (the captions the menus show).
constexpr int kInfoMenuCaption = 88;
constexpr int kUserDetailsMenuCaption = 90;
// A menu caption as the menu shows it: without the "&" that marks its
// access key ("&&" shows one "&").
QString MenuCaptionShown(int captionId);
// Where User Details is, for directions in messages: "Info > User Details"
// in the current language.
QString UserDetailsMenuPath();

// "Tilmarvex (3.5.12)".
QString MainCaption();
// "Version: 3.5.12" in the current language.
QString VersionLabelText();

// The help document of a Help command ("Getting Started", "Manual",
// "AgroSupport", "Licence") in the program folder's Other folder.
QString HelpDocumentPath(const QString& command);

// The seven download device keys in the order of the Download menu.
QStringList DownloadDeviceKeys();
bool IsDownloadDeviceKey(const QString& key);
// The title the auto-download check names ("Zyvo Download" ...); empty for
// "ftp", which is never checked.
QString DownloadDeviceTitle(const QString& key);
// The two refusal texts while an auto-download status window is open.
QString AutoDownloadRefusalText(const QString& title, bool ranch);

// Twips (1440 to the inch) at the given logical DPI, and back.
int TwipsToPixels(int twips, double dpi);
double PixelsToTwips(int pixels, double dpi);
// The graph windows need an inner area wider than 2500 and higher than 1000 twips.
bool AreaLargeEnoughForGraphs(double widthTwips, double heightTwips);

}  // namespace tilm
