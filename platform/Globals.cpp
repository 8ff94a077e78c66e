/*
 * Holds the process-wide start-up values and the shared date, splitting and record-copying
 * routines. Dates pass through the one kShortDateFormat both ways, SplitToStrings builds the
 * exclusion list that AppendDataSetRecords checks, and AppendDataPacket opens a packet in a
 * temporary data set so it can be appended like an open one.
 */
#include "Globals.h"

#include "ClientDataSet.h"

namespace belq {

bool StartingUp = false;
int LoginEdition = 0;
QString CorpPassword;

void ClearGlobals() { CorpPassword.clear(); }

QString FormatShortDate(const QDate& date) { return date.toString(kShortDateFormat); }
QString FormatShortDate(const QDateTime& dateTime) { return FormatShortDate(dateTime.date()); }
QDate ParseShortDate(const QString& text) { return QDate::fromString(text.trimmed(), kShortDateFormat); }

int SplitToStrings(const QString& text, QStringList* list, QChar separator, bool trim) {
    if (text.isEmpty() || !list) return 0;
    const QChar sep = separator.isNull() ? QLatin1Char(',') : separator;
    QStringList pieces = text.split(sep);
    // Drops the empty piece split leaves after a trailing separator: "a,b," gives two pieces,
    // while "a,,b" keeps its empty middle piece and gives three.
    if (text.endsWith(sep)) pieces.removeLast();
    for (const QString& p : pieces) list->append(trim ? p.trimmed() : p);
    return int(pieces.size());
}

int AppendDataSetRecords(ClientDataSet& target, ClientDataSet& source, const QString& exclusions) {
    if (!target.active() || !source.active()) return 0;
    QStringList excluded;
    // Upper-casing here and on each field name below makes the exclusion match case-blind.
    SplitToStrings(exclusions.toUpper(), &excluded, QLatin1Char(';'), true);
    const int n = source.recordCount();
    source.first();
    for (int r = 0; r < n; ++r) {
        target.append();
        // When append did not reach insert state, that record's fields are skipped but the source
        // still advances.
        if (target.state() == DataSetState::Insert) {
            for (int f = 0; f < target.fieldCount(); ++f) {
                if (target.isCalcField(f)) continue;
                const QString name = target.fields().at(f).name;
                if (excluded.contains(name.toUpper())) continue;
                const int sf = source.fieldIndex(name);
                if (sf < 0 || source.isCalcField(sf)) continue;
                const Variant v = source.value(sf);
                if (v.isNull()) continue;
                target.field(f).setValue(v);
            }
        }
        source.next();
    }
    return 1;
}

int AppendDataPacket(ClientDataSet& target, const Variant& packet, const QString& exclusions) {
    ClientDataSet source;
    source.setData(packet);
    return AppendDataSetRecords(target, source, exclusions);
}

}  // namespace belq
