/*
 * Helper rules for the log-in flow that work on plain strings, lists or the client object, with no
 * window involved. The recent-users functions share commaPieces and pieceNumber to read comma
 * lists. RunScriptBatches is the only batch splitter, and SplitGoBatches just collects what it
 * would execute. capture and restore copy the account-set fields along one member-pointer table.
 * PreviousAccountSet and EndProcessHook are function-local statics shared by every caller in the
 * process, so what one caller stores is what the next one reads.
 */
#include "LoginLogic.h"

#include "AppClient.h"
#include "DatabaseNames.h"
#include "pinyin/PinyinClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <utility>

namespace belq {

QString MakeCaptchaCode(QRandomGenerator& random) {
    QString code;
    // bounded(33) yields 0 to 32, one index per draw; the draws are independent, so a code can
    // repeat a character, as in "aa7a".
    for (int i = 0; i < kCaptchaLength; ++i) code += kCaptchaAlphabet.at(int(random.bounded(quint32(kCaptchaAlphabet.size()))));
    return code;
}

QString UpdatedServerList(const QString& stored, const QString& address) {
    const QString a = address.trimmed();
    QStringList list = stored.split(QLatin1Char(';'));
    // Example: stored "a;b" with "c" gives "a;b;c"; stored "a;b;c" with "d" gives "a;b;d"; stored
    // "a;b;c" with "b" stays "a;b;c".
    if (list.size() <= 2)
        list.append(a);
    else if (!list.contains(a))
        list[2] = a;
    return list.mid(0, 3).join(QLatin1Char(';'));
}

namespace {
// Trims as the client's text routines do: every character up to the blank counts as white space.
QString trimLow(const QString& s) {
    // Unlike QString::trimmed, which removes Unicode white space, this cuts every code unit up to
    // 0x20, control characters included, and nothing above it.
    int b = 0, e = int(s.size());
    while (b < e && s[b].unicode() <= 0x20) ++b;
    while (e > b && s[e - 1].unicode() <= 0x20) --e;
    return s.mid(b, e - b);
}

// The pieces of a comma list; a last piece without its "," counts like the others.
QStringList commaPieces(const QString& list) {
    // Example: "3,5," splits into "3", "5" and "", and the empty tail is dropped; "3,5" gives the
    // same two pieces; "" gives none, though split alone would give one empty piece.
    QStringList pieces = list.split(QLatin1Char(','));
    if (list.endsWith(QLatin1Char(','))) pieces.removeLast();
    if (list.isEmpty()) pieces.clear();
    return pieces;
}

int pieceNumber(const QString& piece) {
    bool ok = false;
    const int v = piece.trimmed().toInt(&ok);
    return ok ? v : 0;
}
}  // namespace

QList<int> RecentUserIdxs(const QString& list) {
    QList<int> out;
    for (const QString& piece : commaPieces(list)) {
        const int v = pieceNumber(piece);
        if (v > 0) out.append(v);
    }
    return out;
}

QString UpdatedRecentUsers(const QString& list, int userIdx, const std::function<bool(int)>& userExists) {
    QString l = list;
    const QString s = QString::number(userIdx) + QLatin1Char(',');
    // The leading comma makes the search match whole pieces: in ",15,5," the text ",5," is found
    // only at the real 5, never inside 15. Example: "3,5,7," with user 5 becomes "5,3,7,".
    const QString withLead = QLatin1Char(',') + l;
    if (withLead.contains(QLatin1Char(',') + s)) {
        QString replaced = withLead;
        replaced.replace(QLatin1Char(',') + s, QStringLiteral(","));
        l = s + replaced.mid(1);
    } else {
        l = s + l;
    }
    QString r;
    const QStringList pieces = commaPieces(l);
    for (int pos = 1; pos <= 10 && pos <= pieces.size(); ++pos) {
        // Position 10, when the list is that long, is user 1 whatever stood there; an unreadable
        // piece reads as 0 and goes to userExists like any other candidate.
        const int candidate = pos == 10 ? 1 : pieceNumber(pieces[pos - 1]);
        if (userExists(candidate)) r += QString::number(candidate) + QLatin1Char(',');
    }
    return r;
}

bool IsGoSeparator(const QString& line) {
    // The first three characters of the trimmed line, upper-cased, are "GO": so the line is GO alone.
    return trimLow(line).left(3).toUpper() == QLatin1String("GO");
}

QStringList SplitGoBatches(const QStringList& lines) {
    QStringList batches;
    RunScriptBatches(lines, [&](const QString& batch) {
        batches.append(batch);
        return true;
    });
    return batches;
}

ScriptRunResult RunScriptBatches(const QStringList& lines, const std::function<bool(const QString&)>& exec, const std::function<void(int)>& progress) {
    ScriptRunResult result;
    QString batch;
    for (const QString& line : lines) {
        if (IsGoSeparator(line)) {
            const QString b = trimLow(batch);
            if (!b.isEmpty()) {
                // On failure the separator line that triggered the batch is not counted in
                // linesDone and is not reported to progress.
                if (!exec(b)) {
                    result.ok = false;
                    result.failedBatch = b;
                    return result;
                }
                batch.clear();
            }
        } else {
            // Example: lines "SELECT" and "1" build "SELECT 1"; the blank added before the first
            // line is trimmed away, while blanks inside a line are kept.
            batch = trimLow(batch + QLatin1Char(' ') + line);
        }
        // GO lines and skipped empty batches count too, so on success linesDone equals the number
        // of lines.
        ++result.linesDone;
        if (progress) progress(result.linesDone);
    }
    return result;
}

bool ReadScriptLines(const QString& path, QStringList* lines, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("无法打开文件 \"%1\"：%2").arg(path, f.errorString());
        return false;
    }
    QString text = QString::fromUtf8(f.readAll());
    // "\r\n" is replaced first so that it becomes one break, not two; any lone "\r" left after
    // that is treated as a break of its own.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList l = text.split(QLatin1Char('\n'));
    if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();  // the final line break ends no line
    *lines = l;
    return true;
}

QString InitialScriptPath() {
    const QString app = QCoreApplication::applicationDirPath();
    const QString name = QStringLiteral("InitAccount.sql");
    const QStringList candidates = {app + QLatin1Char('/') + name, app + QStringLiteral("/data/") + name, app + QStringLiteral("/../data/") + name};
    for (const QString& c : candidates)
        if (QFile::exists(c)) return QDir::cleanPath(c);
    // When no candidate exists, the first one is returned anyway, so the caller's later read
    // reports the missing file.
    return QDir::cleanPath(candidates.front());
}

QString ProposeDatabaseName(const QString& accountName) {
    // The initials as the server's rule reads them: full-width letters and digits as their plain ones,
    // lower case, every character the rule refuses dropped ("华东(一)" gives "hdy"), no leading digit (the
    // window refuses one), short enough for the prefix.
    const QString initials = HzToPyText(accountName).normalized(QString::NormalizationForm_KC).toLower();
    QString name;
    for (QChar c : initials)
        if (isDatabaseNameChar(c) && !(name.isEmpty() && c.isDigit())) name += c;
    // The length is cut so that kDatabasePrefix plus the name fits within kMostDatabaseNameChars.
    name.truncate(kMostDatabaseNameChars - kDatabasePrefix.size());
    // A name of nothing the rule takes (only symbols, only digits) proposes the initials of 帐套.
    return name.isEmpty() ? QStringLiteral("zt") : name;
}

QString WithoutBlanks(const QString& text) {
    QString t = text;
    // Only U+0020 is removed inside the text; trimmed then clears other white space at the ends,
    // so "\tA B\n" gives "AB".
    t.remove(QLatin1Char(' '));
    return t.trimmed();
}

QString EditionCode(int edition) {
    switch (edition) {
        case 2:
            return QStringLiteral("PROF");
        case 3:
            return QStringLiteral("ENTP");
        case 4:
            return QStringLiteral("GROU");
        default:
            // Edition 1 and any value outside 2 to 4 give "STND"; AccountInitCode(true, 3) gives
            // "1ENTP".
            return QStringLiteral("STND");
    }
}

QString AccountInitCode(bool costPerWarehouse, int edition) { return QLatin1String(costPerWarehouse ? "1" : "0") + EditionCode(edition); }

QString BackupFileName(const QString& accountName, const QDate& day) {
    return accountName + day.toString(QStringLiteral("yyyy-MM-dd")).trimmed() + QStringLiteral("Data");
}

namespace {

// Each account-set field with the client's member it mirrors; capture and restore copy along the one list.
constexpr std::tuple kAccountSetFields{
    std::pair{&AccountSetFields::accountIdx, &TAppClient::AccountIdx},
    std::pair{&AccountSetFields::accountName, &TAppClient::AccountName},
    std::pair{&AccountSetFields::accountYear, &TAppClient::AccountYear},
    std::pair{&AccountSetFields::booksOpened, &TAppClient::BooksOpened},
    std::pair{&AccountSetFields::openDate, &TAppClient::OpenDate},
    std::pair{&AccountSetFields::databaseName, &TAppClient::DatabaseName},
    std::pair{&AccountSetFields::costPerWarehouse, &TAppClient::CostPerWarehouse},
    std::pair{&AccountSetFields::billStyle, &TAppClient::BillStyle},
    std::pair{&AccountSetFields::allowNegativeStock, &TAppClient::AllowNegativeStock},
};

}  // namespace

AccountSetFields AccountSetFields::capture(const TAppClient& c) {
    AccountSetFields f;
    // The fold expands to one assignment per table entry, in table order; a field added to the
    // struct without an entry here is neither captured nor restored, though operator== still
    // compares it.
    std::apply([&](auto... p) { ((f.*p.first = c.*p.second), ...); }, kAccountSetFields);
    return f;
}

void AccountSetFields::restore(TAppClient& c) const {
    std::apply([&](auto... p) { ((c.*p.second = this->*p.first), ...); }, kAccountSetFields);
}

AccountSetFields& PreviousAccountSet() {
    // A single instance for the process: the log-in-again path stores it and the user log-in's
    // cancel restores it.
    static AccountSetFields fields;
    return fields;
}

std::function<void()>& EndProcessHook() {
    static std::function<void()> hook;
    return hook;
}

void EndProcessAtOnce() {
    if (EndProcessHook()) {
        EndProcessHook()();
        return;
    }
    // A set hook replaces the exit entirely. Without one, _Exit skips destructors and atexit
    // handlers, so every C stream is flushed by hand first.
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace belq
