/*
 * Turns a typed text into a goods search condition and pages the goods query into one data set. A
 * new search stores its parameters, and each next page resends them with the key the server
 * returned. Loaded rows against the server's total decide whether more remain.
 */
#include "GoodsPaging.h"

#include "GoodsFilter.h"
#include "QueryServer.h"

#include <cmath>

namespace belq::masterdata {

QString TextCondition(const QString& field, const QString& text) {
    if (field.compare(QLatin1String("GoodName"), Qt::CaseInsensitive) == 0) {
        bool singleByte = true;
        // An empty text also counts as single-byte, so it too searches the pinyin codes.
        for (QChar c : text) singleByte = singleByte && c.unicode() < 0x80;
        if (singleByte) return goodsfilter::byText(QStringLiteral("PINYINCODE"), text);
    }
    return goodsfilter::byText(field, text);
}

bool GoodsPager::load(int mode, int partnerOrKind, int warehouse, const QString& condition, int pageSize, bool flag, bool next) {
    if (!next) {
        key_.clear();
        mode_ = mode, partner_ = partnerOrKind, warehouse_ = warehouse, condition_ = condition, flag_ = flag;
    }
    pageSize_ = pageSize;
    Variant key(key_), data;
    int total = total_;
    double quantity = quantity_;
    if (!FetchSelectGoods(mode_, partner_, warehouse_, condition_, key, data, total, quantity, pageSize_, flag_)) return false;
    // The received packet goes to the data set as it is, shared: a copy would turn every text into a QString.
    std::shared_ptr<const DataPacket> p = data.packetPtr();
    if (!p) return false;
    // An empty key marks the first page: the fields are rebuilt with the extra fields first, and
    // the totals are taken only here.
    if (key_.isEmpty()) {
        QVector<FieldDef> fields = extra_;
        fields += p->fields;
        rows_.close();
        rows_.createDataSet(fields);
        rows_.appendData(p);
        total_ = total;
        quantity_ = quantity;
    } else {
        // The cursor row is kept across the append so the user's place does not jump.
        const int at = rows_.recNo();
        rows_.appendData(std::move(p));
        if (at > 0) rows_.setRecNo(at);
    }
    key_ = key.toString();
    more_ = rows_.recordCount() < total_;
    return true;
}

// With 50 rows loaded the bound is floor(48.0) = 48, so the next page is due once the cursor
// reaches row 49.
bool GoodsPager::nextPageDue() const { return more_ && rows_.active() && rows_.recNo() > int(std::floor(rows_.recordCount() * 0.96)); }

QString GoodsPager::statusText() const {
    const int loaded = rows_.active() ? rows_.recordCount() : 0;
    if (more_) return QStringLiteral("共查询到 %1 条记录！已加载 %2 条。").arg(total_).arg(loaded);
    return QStringLiteral("已加载所有记录！ 共计 %1 条。").arg(loaded);
}

}  // namespace belq::masterdata
