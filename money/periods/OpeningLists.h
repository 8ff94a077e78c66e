#pragma once
// The opening-balance lists: cash and bank ("现金银行初始化"), receivables ("应收初始化") and
// payables ("应付初始化"). One class on the single-table list base; a list is its settings below.
// Each shows one row per money account or trade unit (rows missing on the server are added when the
// window opens and saved with the next save), lets the user type the amounts, and audits the
// current row on the server, which makes it the start of that account's or partner's balance. An
// audited row is locked. The partner lists add a category filter, a search and the total.

#include "FrmDanyi.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace belq::money {

struct OpeningListSettings {
    const char* key;  // dispatcher key
    const char* caption;
    int rightsObject;
    const char* queryCommand;
    const char* updateCommand;
    const char* table;
    const char* auditCommand;
    const char* unauditCommand;  // null: no unaudit (cash and bank)
    const char* keyField;        // ACCOUNTIDX / TRADEUNITIDX / PROVIDERIDX
    const char* amountField;
    const char* amountTitle;
    const char* auditField;
    const char* nameField;  // the name the server answers with the row
    const char* nameTitle;
    const char* sourceCommand;  // the accounts or trade units the list completes itself with
    const char* totalLabel;     // null: no total, search or categories (cash and bank)
};

const OpeningListSettings* openingListSettings(const QString& key);

class TOpeningList : public TFRM_DANYI {
    Q_OBJECT
public:
    explicit TOpeningList(const OpeningListSettings& s, QWidget* parent = nullptr);
    ~TOpeningList() override;

    const OpeningListSettings& settings() const { return s_; }

    ClientDataSet CdsTRADEUNIT;  // the accounts or trade units of the fill-in
    ClientDataSet cdsClass;      // trade-unit categories
    DataSetModel* classModel = nullptr;
    DBGrid* ehClass = nullptr;
    QLineEdit* GLNR = nullptr;
    QComboBox* RzComboBox1 = nullptr;
    QPushButton* btnQuery = nullptr;
    QLineEdit* YsEdt = nullptr;
    QPushButton* btnModify = nullptr;  // 修改金额 (cash and bank) / hidden 修改
    QPushButton* btnAuditData = nullptr;
    QPushButton* btnUnAuditData = nullptr;

    // Opening: the lookup lists, the stored rows, then one row per account or partner not listed yet.
    bool Open();
    void FillIn();
    void LoadData(bool readOnly) override;
    bool ModifyRecord() override;
    bool AddRecord() override;
    bool DeleteRecord() override;
    bool AuditRecord() override;
    bool UnauditRecord() override;
    void UpdateActionStates() override;
    // Search (查询) and category (double click) filters.
    void Search();
    void FilterCategory(int64_t sortIdx);
    void ShowTotal();

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;

private:
    bool currentAudited();
    // An audited current row refuses a change: "数据已审核!" and true.
    bool refusedAsAudited();
    void rowState();
    void zeroFill();
    bool sendAudit(const char* command, const QString& done, const QString& status);
    void applyFilter();
    void setColumns();

    OpeningListSettings s_;
    QString searchFilter_;
    QString categoryFilter_;
};

IFormInformation* ShowBankMoneyInitia();
IFormInformation* ShowShldReceveIni();
IFormInformation* ShowShldPayIni();

}  // namespace belq::money
