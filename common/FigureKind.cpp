#include "FigureKind.h"

#include "Rounding.h"

#include <QHash>
#include <QString>

namespace belq {

namespace {

// Names the words below would misread: numbers that are codes, texts or flags (BATCHNUMBER: costed by
// batch), amounts spelled as prices, balances and receivables without a money word.
const QHash<QString, FigureKind>& spelledOut() {
    static const QHash<QString, FigureKind> h = [] {
        QHash<QString, FigureKind> m;
        for (const char* f :
             {"billnumber",   "billnum",    "mybillnumber",  "salebillnumber", "stockbillnumber", "quotebillnum", "quotenumber",      "checknumber",
              "chequenum",    "invoicenum", "invoicenumber", "employeenumber", "accountnumber",   "faxnumber",    "contacttelnumber", "contelnumber",
              "serialnumber", "sumtype",    "unitrate",      "agio",           "mnumber",         "batchnumber"})
            m.insert(QString::fromLatin1(f), FigureKind::None);
        // AFDISCOUTPRICE and AFAGIOPRICE hold line amounts after discount.
        for (const char* f : {"afdiscoutprice", "afagioprice", "wjje", "je", "lcost", "cost", "receivable", "payable", "leftjiesuan", "shoudreceve", "shoudpay",
                              "runningbalance", "thistimereceve", "nowpayment"})
            m.insert(QString::fromLatin1(f), FigureKind::Money);
        // The goods' retail, wholesale, promotion and member prices are kept and shown to the cent.
        for (const char* f : {"lingshoujia", "pifajia", "cuxiaojia", "huiyuanjia"}) m.insert(QString::fromLatin1(f), FigureKind::Money);
        for (const char* f : {"qty", "nunits", "factstorage", "stoup", "stodown"}) m.insert(QString::fromLatin1(f), FigureKind::Quantity);
        return m;
    }();
    return h;
}

bool has(const QString& n, const char* word) { return n.contains(QLatin1String(word)); }

}  // namespace

FigureKind figureKindOfField(QStringView field) {
    const QString n = field.trimmed().toString().toLower();
    if (n.isEmpty()) return FigureKind::None;
    if (const auto it = spelledOut().constFind(n); it != spelledOut().constEnd()) return it.value();
    // Keys, codes, names, dates, kinds and rates are never figures (COSTCHECKIDX, PROFITTYPEIDX, BILLTYPE,
    // UNITRATE...).
    if (n.endsWith(QLatin1String("idx")) || n.endsWith(QLatin1String("id")) || has(n, "code") || has(n, "name") || has(n, "date") || has(n, "type") ||
        has(n, "remark") || has(n, "memo") || has(n, "rate"))
        return FigureKind::None;
    // Names in Chinese (a printed table of a grid takes its columns' titles): 单价, 进价 and 成本价 prices,
    // the goods' list prices (零售价, 批发价...) and 金额, 合计, 税额, 毛利, 余额, 成本 money, 数量 and 赠送量
    // quantities; 毛利率 and 比重 are rates.
    if (n.contains(QChar(0x7387)) || n.contains(QStringLiteral("比重"))) return FigureKind::None;
    for (const char* w : {"零售价", "批发价", "促销价", "会员价"})
        if (n.endsWith(QString::fromUtf8(w))) return FigureKind::Money;
    if (n.endsWith(QChar(0x4EF7))) return FigureKind::Price;  // 价
    for (const char* w : {"金额", "合计", "税额", "毛利", "余额", "成本", "欠款"})
        if (n.contains(QString::fromUtf8(w))) return FigureKind::Money;
    if (n.contains(QStringLiteral("数量")) || n.endsWith(QStringLiteral("送量"))) return FigureKind::Quantity;
    // Names spelled in pinyin (the sales rankings): 单价 a price, 金额, 税额, 合计 and 毛利 money, 数量
    // and 赠送量 quantities; 毛利率 and 比重 are rates.
    if (n.endsWith(QLatin1String("lv")) || has(n, "bizhong")) return FigureKind::None;
    if (has(n, "price") || n.endsWith(QLatin1String("jia"))) return FigureKind::Price;
    if (has(n, "jine") || has(n, "heji") || n.endsWith(QLatin1String("shuie")) || n == QLatin1String("maoli")) return FigureKind::Money;
    if (n.endsWith(QLatin1String("liang"))) return FigureKind::Quantity;
    if (has(n, "money") || has(n, "momey") || has(n, "amount") || has(n, "amt") || has(n, "arrearage") || has(n, "profit") || has(n, "cost"))
        return FigureKind::Money;
    if (has(n, "num") || has(n, "qty")) return FigureKind::Quantity;  // before "sum": SUMNUM is a quantity
    if (has(n, "sum")) return FigureKind::Money;
    // Balances of partners and accounts (SHOUDRECEVEBLN, BALANCE...); a stock balance carries "num" above.
    if (has(n, "bln") || has(n, "balance")) return FigureKind::Money;
    return FigureKind::None;
}

int figureDecimals(FigureKind kind) {
    switch (kind) {
        case FigureKind::Money:
            return 2;
        case FigureKind::Price:
            return 4;
        default:
            return -1;
    }
}

double figureDisplayValue(FigureKind kind, double value) {
    switch (kind) {
        case FigureKind::Money:
        case FigureKind::Price:
            return roundTo(value, figureDecimals(kind));
        case FigureKind::Quantity:
            return roundTo(value, 6);
        default:
            return value;
    }
}

double storedFigureValue(FigureKind kind, double value) {
    switch (kind) {
        case FigureKind::Money:
            return roundMoney(value);
        case FigureKind::Price:
            return roundPrice(value);
        default:
            return value;
    }
}

}  // namespace belq
