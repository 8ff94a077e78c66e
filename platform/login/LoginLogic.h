#pragma once
// The rules of the log-in road that do not need a window: the verification-code alphabet, the
// server-address list, the recent-users list, the initial script's batches, the names of a new
// account set and of a backup, and the account-set part of the log-in state.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class QRandomGenerator;

namespace belq {

class TAppClient;

// ---- Verification code
// 33 characters: the letters without l and o, and the digits 1 to 9.
inline const QString kCaptchaAlphabet = QStringLiteral("abcdefghijkmnpqrstuvwxyz123456789");
inline constexpr int kCaptchaLength = 4;
QString MakeCaptchaCode(QRandomGenerator& random);

// ---- Server addresses
// The remembered addresses after a successful connection to `address` (trimmed): a list of at most two
// entries gets it appended (also when it is there already); a full list that lacks it gets it in place
// of its third entry; the first three entries are kept, joined by ";".
QString UpdatedServerList(const QString& stored, const QString& address);

// ---- Recent users
// The user IDXs of the list in list order: every piece cut at "," that is a positive integer.
QList<int> RecentUserIdxs(const QString& list);
// The list after user `userIdx` logged in: the user moves to the front and stands there once; then
// the first ten positions are rebuilt, positions 1 to 9 from the list and position 10 always user 1;
// a candidate that `userExists` refuses is dropped but uses up its position.
QString UpdatedRecentUsers(const QString& list, int userIdx, const std::function<bool(int)>& userExists);

// ---- Initial script
// A line that separates batches: the trimmed line is GO alone, in any letter case.
bool IsGoSeparator(const QString& line);
// The batches of a script given as lines: each line joins the batch with one blank, the joined text
// trimmed; empty batches are not batches; text after the last separator is not sent.
QStringList SplitGoBatches(const QStringList& lines);

struct ScriptRunResult {
    bool ok = true;
    QString failedBatch;  // the batch whose run failed
    int linesDone = 0;    // lines passed when the run ended (all lines when ok)
};
// Runs the batches in file order; `progress` is called once per line after it was handled. Stops at the
// first batch that `exec` refuses.
ScriptRunResult RunScriptBatches(const QStringList& lines, const std::function<bool(const QString&)>& exec,
                                 const std::function<void(int linesDone)>& progress = {});
// The file's lines (line breaks of any platform); false when the file cannot be read.
bool ReadScriptLines(const QString& path, QStringList* lines, QString* error);
// The initial script that ships next to the program (its data folder), or in the source tree's data
// folder for a build that was not installed.
QString InitialScriptPath();

// ---- Account-set names
// The proposed database name: the lower-cased pinyin initials of the account-set name, kept to what the
// server takes as a database name after kDatabasePrefix (validDatabaseName, common/DatabaseNames.h) and
// the window's own rule (no leading digit); never empty.
QString ProposeDatabaseName(const QString& accountName);
// The text with every blank removed, then trimmed.
QString WithoutBlanks(const QString& text);
inline const QString kDatabasePrefix = QStringLiteral("Quorvel_");
inline const QString kRegistryDatabasePrefix = QStringLiteral("quorvels_");
// The initialisation code of a new account set: "1" or "0" for costing per warehouse, then the
// four-letter code of the company's edition (1 to 4).
QString AccountInitCode(bool costPerWarehouse, int edition);
QString EditionCode(int edition);
// The automatic backup's name: the account-set name, the date as "yyyy-MM-dd", then "Data".
QString BackupFileName(const QString& accountName, const QDate& day);

// ---- The account-set part of the log-in state
struct AccountSetFields {
    int accountIdx = 0;
    QString accountName;
    int accountYear = 0;
    bool booksOpened = false;
    QDateTime openDate;
    QString databaseName;
    bool costPerWarehouse = false;
    int billStyle = 0;
    bool allowNegativeStock = false;

    static AccountSetFields capture(const TAppClient& client);
    void restore(TAppClient& client) const;
    bool operator==(const AccountSetFields&) const = default;
};
// The account-set fields as they were before the last selection (the user log-in puts them back
// when it is cancelled).
AccountSetFields& PreviousAccountSet();

// Ends the process at once with exit code 0 (cancel during the start-up). Tests replace it.
std::function<void()>& EndProcessHook();
void EndProcessAtOnce();

}  // namespace belq
