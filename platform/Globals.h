#pragma once
// Process-wide values of the client and small shared data routines.

#include "Variant.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace belq {

class ClientDataSet;

// True from the start-up until the main window has shown; while true, cancelling the user log-in
// ends the process.
extern bool StartingUp;
// The company's edition as read by the company log-in; sent with the start-up check.
extern int LoginEdition;
// The company's password as answered at the company log-in (empty: the server no longer sends it).
extern QString CorpPassword;
// Clears the text globals (end of the process).
void ClearGlobals();

// The client's one date format: every date is shown and read as "yyyy-MM-dd", independent of the
// user's regional settings.
inline const QString kShortDateFormat = QStringLiteral("yyyy-MM-dd");
QString FormatShortDate(const QDate& date);
QString FormatShortDate(const QDateTime& dateTime);
// Invalid date when the text is not a "yyyy-MM-dd" date.
QDate ParseShortDate(const QString& text);

// Cuts text at every separator (0 means ','), trims each piece when asked and appends them to list;
// empty pieces between separators count, a separator at the very end adds no empty last piece.
// Answers the number of pieces added.
int SplitToStrings(const QString& text, QStringList* list, QChar separator = QChar(0), bool trim = false);

// Appends every record of source to target, copying the values of same-named data fields that are
// not in the exclusion list (";"-separated, any case). The last appended record is left in insert
// state. Answers 1, or 0 when either data set is closed.
int AppendDataSetRecords(ClientDataSet& target, ClientDataSet& source, const QString& exclusions);
int AppendDataPacket(ClientDataSet& target, const Variant& packet, const QString& exclusions);

}  // namespace belq
