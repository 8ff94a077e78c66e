#include "GridLayout.h"

#include "ClientDataSet.h"
#include "DBGrid.h"
#include "Openers.h"
#include "QueryServer.h"

#include <QHash>

namespace belq {

namespace {
const char* kRecordLimit = "recordLimit";

QColor bgr(uint32_t v) { return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)); }
}  // namespace

QColor ColorFromText(const QString& text) {
    static const QHash<QString, uint32_t> names{
        {QStringLiteral("clblack"), 0x000000},  {QStringLiteral("clmaroon"), 0x000080}, {QStringLiteral("clgreen"), 0x008000},
        {QStringLiteral("clolive"), 0x008080},  {QStringLiteral("clnavy"), 0x800000},   {QStringLiteral("clpurple"), 0x800080},
        {QStringLiteral("clteal"), 0x808000},   {QStringLiteral("clgray"), 0x808080},   {QStringLiteral("clsilver"), 0xC0C0C0},
        {QStringLiteral("clred"), 0x0000FF},    {QStringLiteral("cllime"), 0x00FF00},   {QStringLiteral("clyellow"), 0x00FFFF},
        {QStringLiteral("clblue"), 0xFF0000},   {QStringLiteral("clfuchsia"), 0xFF00FF}, {QStringLiteral("claqua"), 0xFFFF00},
        {QStringLiteral("clwhite"), 0xFFFFFF},  {QStringLiteral("clmoneygreen"), 0xC0DCC0}, {QStringLiteral("clskyblue"), 0xF0CAA6},
        {QStringLiteral("clcream"), 0xF0FBFF},  {QStringLiteral("clmedgray"), 0xA4A0A0}, {QStringLiteral("clwindow"), 0xFFFFFF},
        {QStringLiteral("clbtnface"), 0xF0F0F0}, {QStringLiteral("clinfobk"), 0xE1FFFF}, {QStringLiteral("clltgray"), 0xC0C0C0},
        {QStringLiteral("cldkgray"), 0x808080},
    };
    const QString t = text.trimmed();
    if (t.isEmpty()) return QColor();
    const auto it = names.constFind(t.toLower());
    if (it != names.constEnd()) return bgr(*it);
    bool ok = false;
    uint32_t v = 0;
    if (t.startsWith(QLatin1Char('$'))) v = t.mid(1).toUInt(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) v = t.mid(2).toUInt(&ok, 16);
    else v = uint32_t(t.toInt(&ok));
    if (!ok || (v & 0xFF000000u) != 0) return QColor();   // system colours and garbage are not read
    return bgr(v);
}

int GridRecordLimit(const DBGrid* grid) {
    const QVariant v = grid ? grid->property(kRecordLimit) : QVariant();
    return v.isValid() ? v.toInt() : -1;
}

void LoadGridLayout(int gridId, DBGrid* grid) {
    grid->clearColumns();
    int frozen = 0, limit = -1;
    Variant layout;
    if (!FetchGridLayout(gridId, frozen, limit, layout)) return;
    grid->setProperty(kRecordLimit, limit);
    ApplyGridLayout(grid, layout, frozen);
}

void ApplyGridLayout(DBGrid* grid, const Variant& layout, int frozenColumns) {
    ClientDataSet ds;
    ds.setData(layout);
    if (!ds.active() || ds.isEmpty()) return;
    grid->setFrozenColumns(frozenColumns);
    grid->setFooterEnabled(false);
    grid->setDataRowHeight(19);
    grid->setTitleRowHeight(20);
    ds.setIndexFieldNames(QStringLiteral("ItemIndex"));
    bool footer = false;
    for (ds.first(); !ds.eof(); ds.next()) {
        DBGridColumn c;
        c.title = ds.fieldByName(QStringLiteral("ShowName")).asString();
        c.fieldName = ds.fieldByName(QStringLiteral("FieldName")).asString();
        c.width = ds.fieldByName(QStringLiteral("Width")).asInteger();
        c.titleHint = ds.fieldByName(QStringLiteral("ItemName")).asString();
        c.visible = ds.fieldByName(QStringLiteral("Visible")).asBoolean();
        // A colour text that cannot be read keeps the default colour.
        const QString color = ds.fieldByName(QStringLiteral("Color")).asString().trimmed();
        if (!color.isEmpty()) c.color = ColorFromText(color);
        c.tag = ds.fieldByName(QStringLiteral("FieldType")).asInteger();
        c.alignment = (c.tag > 0 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        const int sum = ds.fieldByName(QStringLiteral("SumType")).asInteger();
        if (sum > 0) {
            if (c.visible) footer = true;
            c.footerAlignment = Qt::AlignRight | Qt::AlignVCenter;
            c.footer = sum == 1 ? FooterKind::Sum : FooterKind::Blank;
        }
        grid->addColumn(c);
    }
    if (footer) {
        grid->setFooterColor(QColor(228, 226, 222));
        grid->setFooterEnabled(true);   // the first visible column without a value of its own shows "合计"
    }
}

void EditGridLayout(int gridId, DBGrid* liveGrid) {
    if (const auto& f = sharedOpeners().showGridConfig) f(gridId, liveGrid);
}

int SaveGridColumns(int gridId, DBGrid* liveGrid) {
    if (const auto& f = sharedOpeners().saveGridLayout) f(gridId, liveGrid);
    return 0;
}

}  // namespace belq
