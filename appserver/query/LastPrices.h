#pragma once
// The partner's last prices per price kind: where the goods search finds them (the indexes it finds
// them through, IX_*_Partner and IX_*_GoodBill, are declared in data/AccountSchema.txt).

#include "BillCatalogue.h"

#include <QString>

namespace belq::server {

// The bills whose prices are the partner's last ones: those that stand. A void bill was never made,
// and a red-reversed bill (ishongchong 1) and its reversing bill (2) together undo one that was: a
// price on either was never paid nor asked, so none of them is proposed again, whatever their dates.
// `alias` qualifies the header's columns ("H." or empty).
inline QString lastPriceBillStands(const QString& alias = QString()) { return QStringLiteral("%1ISCANCLE = 0 AND ifnull(%1ishongchong, 0) = 0").arg(alias); }

// The last price and discount of a goods to the bill's partner, per price kind: the line table, its
// header and the header's partner column.
struct LastPrice {
    const char* line;
    const char* head;
    const char* partner;
    const char* price;  // output columns
    const char* agio;
};
constexpr LastPrice lastPrice(int billType, const char* price, const char* agio) {
    const bills::BillKind& k = bills::billKindOf(billType);
    return {k.lines, k.header, k.counterpart, price, agio};
}
inline constexpr LastPrice kLastPrices[] = {
    lastPrice(2, "LASTSTOCKPRICE", "STOCKAGIO"),    lastPrice(10, "LASTRESTOPRICE", "RESTOCKAGIO"),    lastPrice(14, "LASTSALEPRICE", "SALEAGIO"),
    lastPrice(16, "LASTRESALEPRICE", "RESALEAGIO"), lastPrice(1, "LASTSTOCKORPRRI", "STOCKORDERAGIO"), lastPrice(15, "LASTSALEORDPRI", "SALEORDERAGIO"),
};

}  // namespace belq::server
