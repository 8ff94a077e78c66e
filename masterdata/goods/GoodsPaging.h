#pragma once
// The paged goods list behind the goods picker and the goods list window: pages of 50 from the query
// server, the server's paging key carried back unchanged, the next page once the cursor passes 96 % of
// the loaded rows, and the status line of both windows.

#include "ClientDataSet.h"

#include <QString>

namespace belq::masterdata {

// The search condition of a typed text: the field chosen in the menu, except that a goods-name search
// with a text of single-byte characters only searches the pinyin codes.
QString TextCondition(const QString& field, const QString& text);

class GoodsPager {
public:
    // The data set receives the rows; `extraFields` are added to the packet's fields (the picker's tick).
    explicit GoodsPager(ClientDataSet& rows, QVector<FieldDef> extraFields = {}) : rows_(rows), extra_(std::move(extraFields)) {}

    // A new search (empty key) replaces the rows and the totals; a next page appends. False after the
    // server's text was shown; the rows stay as they were.
    bool load(int mode, int partnerOrKind, int warehouse, const QString& condition, int pageSize, bool flag, bool next);
    // Loads the next page when more rows remain and the cursor is past 96 % of the loaded rows.
    bool nextPageDue() const;
    QString statusText() const;

    int total() const { return total_; }
    double totalQuantity() const { return quantity_; }
    bool more() const { return more_; }
    const QString& key() const { return key_; }
    void clear() {
        key_.clear();
        more_ = false;
    }

private:
    ClientDataSet& rows_;
    QVector<FieldDef> extra_;
    QString key_;  // the server's; never written by the windows
    int total_ = 0;
    double quantity_ = 0;
    bool more_ = false;
    int mode_ = 1, partner_ = -1, warehouse_ = -1, pageSize_ = 50;
    QString condition_;
    bool flag_ = false;
};

}  // namespace belq::masterdata
