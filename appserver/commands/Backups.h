#pragma once
// The automatic daily backups of account sets, taken by the server.
//
// Each account set keeps two daily times (SYS_AUTOBACKUP in the system database), saved by
// "QSYSTGetBackUpSelf" from a user logged in to the set who holds the backup right. The scheduler
// takes one backup per time per day, at the time or at its first run after it (so a time missed while
// the server was down is taken when it starts again; only the latest missed day of each time counts).
// A backup is taken as the user who saved the times would take it: only while he still holds the
// backup right, into the company's backup folder under "<account set name>_<yyyyMMdd>_<HHmm>_<1 or 2>".
// A failed backup is tried again at the next run, unless its copy failed the check every backup passes
// (the account set's file is damaged): that is logged and waits for the next time. A time saved after
// its moment of the day first falls due the next day. The times are also written into the account
// set's own registration (writeRegistration), so that a rebuilt registry keeps them.
//
// No backup is counted against a quota: each one a person asks for (the backup window, the safety
// backups before a clearing or a deletion) is a deliberate step that needs the backup right or the
// administrator's password, and a refusal would send the risky step on without a copy; the automatic
// ones are bounded by their two times a day. A full disk is what a count would have guarded against:
// a backup that does not fit fails in the server's words and leaves nothing (backupDatabase).

#include <QDateTime>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

namespace belq::server {

struct ServerContext;

// The rights object of backups (its view bit).
constexpr int kBackupRightsObject = 219;

// Saves the two daily times of an account set, set by `user` at `now`. A time that changes starts
// counting from `now`.
void saveBackupTimes(sqlite3* sys, int accountSet, const QTime& first, const QTime& second, int user, const QDateTime& now);

// Takes the backups due at `now`; answers how many were taken. Each one is logged.
int runDueBackups(const ServerContext& server, const QDateTime& now);

// Runs runDueBackups at once (the times missed while the server was down) and then every
// `intervalMs` on its own thread, until it is destroyed.
class AutoBackupScheduler {
public:
    explicit AutoBackupScheduler(const ServerContext& server, int intervalMs = 30000);
    ~AutoBackupScheduler();
    AutoBackupScheduler(const AutoBackupScheduler&) = delete;
    AutoBackupScheduler& operator=(const AutoBackupScheduler&) = delete;

private:
    const ServerContext& server_;
    int intervalMs_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace belq::server
