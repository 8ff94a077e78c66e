#pragma once
// Workbooks for the import tests, written with the client's BIFF writer: one sheet, a header row and
// data rows whose cells are numbers (int, double), texts or empty (a null QVariant).

#include "XlsSheet.h"
#include "XlsWriter.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace belq::test {

using Cells = QList<QVariant>;

inline bool writeBook(const QString& path, const QString& sheet, const QStringList& header, const QList<Cells>& rows) {
    xls::BiffWriter w;
    if (!w.open(path, sheet)) return false;
    for (int c = 0; c < header.size(); ++c) w.writeLabel(0, c, header[c]);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            const QVariant& v = rows[r][c];
            if (v.isNull()) continue;
            if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
                w.writeInteger(r + 1, c, v.toLongLong());
            else if (v.typeId() == QMetaType::Double)
                w.writeNumber(r + 1, c, v.toDouble());
            else
                w.writeLabel(r + 1, c, v.toString());
        }
    return w.commit();
}

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The header row of a shipped template in data/Reports/.
inline QStringList templateHeader(const QString& name) {
    const QString path = qEnvironmentVariable("BELQ_SOURCE_DIR") + QStringLiteral("/data/Reports/") + name + QStringLiteral(".xls");
    xls::SheetTable t;
    QString error;
    if (!xls::readSheet(path, name, &t, &error)) qWarning("%s", qPrintable(error));
    return t.header;
}

}  // namespace belq::test
