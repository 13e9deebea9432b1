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

// "Tilmarvex (3.5.12)".
QString MainCaption();
// "Version: 3.5.12" in the current language.
QString VersionLabelText();

// Settings > Default Enquiry Period.
struct DaysBackAnswer {
    enum class Outcome { Keep, Set, OutOfRange } outcome = Outcome::Keep;
    qint16 days = 0;
};
// Cancel (a null text) or blanks keep the value; otherwise the number at the
// start of the answer (period as decimal point; none gives 0), rounded half
// to even. A number outside 16 bits is refused.
DaysBackAnswer ParseDaysBackAnswer(const QString& answer);

// Settings > Battery Warning Level.
struct BatteryAnswer {
    enum class Outcome { Keep, Set, NotANumber } outcome = Outcome::Keep;
    double volts = 0;
};
// Cancel or blanks keep the value; the answer is read in the locale's number
// format (a period is accepted as well); anything else is not a number.
BatteryAnswer ParseBatteryAnswer(const QString& answer);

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
