#pragma once

// The other makers' files that the Probec and Diviner window imports.
//
// Probec .DAT line: <profile>,<yyyy?mm?dd>,<time>,<value 1>,...,<value K>
// (1 to 10 moisture values, top sensor first, stored as read).
//
// Diviner 2000 .CSV line: <date in three parts> <time>,<value 1>,...,<value n>
// The date's parts are separated by single blanks: a four-digit first part
// reads year month day, a four-digit last part day month year; the month is
// a number or an English month name. Times are H:mm or H:mm:ss; seconds are
// dropped. Values are rounded to two decimals. The profile is named by the
// file (DivinerProfileId).

#include <QByteArrayView>
#include <QString>

#include "readingscsvline.h"
#include "readingsimport.h"

namespace tilm {

LineStatus ParseProbecLine(QByteArrayView line, bool terminated, Reading& out);
LineStatus ParseDivinerLine(QByteArrayView line, bool terminated, Reading& out);

// Probec: lines name their profile, a line below four fields is joined with
// the next (a single-sensor line has four), breaks as the mobile logger's,
// and the files stay in their folder.
ImportMember ProbecImportMember();
// Diviner 2000: the profile of the file's list text, readings dated later
// than now are stored, the files move into the batch's backup folder.
ImportMember DivinerImportMember();

// The profile of a Diviner file: the list text's third- and second-last
// characters (a text of one or two characters: all of it), read as a leading
// number; "0" when there is none.
QString DivinerProfileId(const QString& listText);

}  // namespace tilm
