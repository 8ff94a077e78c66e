#pragma once
// The goods import window's upload, for the server tests that import goods: a workbook of one goods row
// on the import's sheet, filed under a goods category. Header-only: link toolkit_xls.

#include "Variant.h"
#include "XlsWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QVariant>

#include <array>

namespace belq::test {

// The goods import's sheet and its columns (code and name go first).
inline const char16_t* const kGoodsSheet = u"货品资料基本信息";
inline const char16_t* const kGoodsColumns[] = {u"货品编码", u"货品名称", u"货品规格", u"条码",   u"成本核算ID", u"加权价",
                                                u"数量",     u"基本单位", u"零售价",   u"批发价", u"会员价",     u"促销价"};
using GoodsRow = std::array<QVariant, std::size(kGoodsColumns)>;

// A goods category without sub-categories: the import files goods only under one.
inline QString leafGoodsSortQuery() {
    return QStringLiteral(
        "SELECT min(P.IDX) FROM BEIM_GOODSORT P WHERE NOT EXISTS (SELECT 1 FROM BEIM_GOODSORT C WHERE C.IDX <> P.IDX AND "
        "substr(C.SortCode, 1, length(P.SortCode)) = P.SortCode COLLATE NOCASE)");
}

// The upload of a workbook of `row` (a null value leaves its cell empty; an int is written as an
// integer, a double as a number, anything else as text) under the category `sort`, as `fileName`.
inline DataPacket goodsImportUpload(const GoodsRow& row, int64_t sort, const QString& fileName) {
    const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("belq_goods_%1_%2").arg(QCoreApplication::applicationPid()).arg(fileName));
    xls::BiffWriter w;
    bool written = w.open(path, QString::fromUtf16(kGoodsSheet));
    for (int col = 0; col < int(row.size()); ++col) {
        w.writeLabel(0, col, QString::fromUtf16(kGoodsColumns[col]));
        const QVariant& v = row[size_t(col)];
        if (v.typeId() == QMetaType::Int)
            w.writeInteger(1, col, v.toInt());
        else if (v.typeId() == QMetaType::Double)
            w.writeNumber(1, col, v.toDouble());
        else if (!v.isNull())
            w.writeLabel(1, col, v.toString());
    }
    written = written && w.commit();
    QFile file(path);
    const QByteArray bytes = written && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.remove();
    DataPacket upload;
    upload.fields = {FieldDef{QStringLiteral("IDX"), FieldType::Integer, 0, false}, FieldDef{QStringLiteral("Image"), FieldType::Blob, 0, false},
                     FieldDef{QStringLiteral("FileName"), FieldType::WideString, 100, false},
                     FieldDef{QStringLiteral("SORTIDX"), FieldType::Integer, 0, false}};
    upload.rows.push_back({Variant(), Variant(bytes), Variant(fileName), Variant(int32_t(sort))});
    return upload;
}

}  // namespace belq::test
