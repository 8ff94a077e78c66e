#include "Release.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace belq::updater {

namespace {

// Thrown by the test hook where a kill would end the process; nothing is tidied on the way out.
struct Killed {};

void step() {
    int& left = testhook::stepsLeft;
    if (left < 0) return;
    if (left == 0) throw Killed{};
    --left;
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

bool present(const QString& path) {
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0;
}

bool isFolder(const QString& path) {
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

void syncFolder(const QString& folder) {
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Why a file operation on `path` failed, for the user.
QString reason(const QString& path, int err) {
    if (isFolder(path)) return QStringLiteral("该位置是一个文件夹");
    switch (err) {
        case ENOSPC:
            return QStringLiteral("磁盘空间不足");
        case EDQUOT:
            return QStringLiteral("磁盘配额已满");
        case EACCES:
        case EPERM:
            return QStringLiteral("没有权限");
        case EROFS:
            return QStringLiteral("磁盘只读");
        case EBUSY:
        case ETXTBSY:
            return QStringLiteral("文件正在使用");
        case EIO:
            return QStringLiteral("磁盘读写错误");
        default:
            return QString::fromLocal8Bit(std::strerror(err));
    }
}

QString failure(const QString& what, const QString& name, const QString& path, int err) {
    return QStringLiteral("%1：%2（%3）").arg(what, name, reason(path, err));
}

// ---- the archive ----

struct ZipClose {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using Zip = std::unique_ptr<zip_t, ZipClose>;

struct Entry {
    zip_uint64_t index = 0;
    QString name;  // the file name written in the folder
    qint64 size = 0;
    mode_t mode = 0;  // permission bits stored in the archive, 0 when none
};

// Why an entry name or kind cannot be unpacked; empty when it can (`skip` for folder entries).
QString refusal(const QString& name, zip_uint8_t opsys, zip_uint32_t attributes, bool* skip, mode_t* mode) {
    *skip = false;
    *mode = 0;
    if (name.isEmpty()) return QStringLiteral("空的条目名");
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))) return QStringLiteral("绝对路径");
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(name).hasMatch()) return QStringLiteral("带盘符的路径");
    const QStringList parts = name.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    for (const QString& p : parts)
        if (p == QLatin1String("..")) return QStringLiteral("指向上级文件夹的路径");
    if (opsys == ZIP_OPSYS_UNIX) {
        const mode_t m = mode_t(attributes >> 16);
        if (S_ISLNK(m)) return QStringLiteral("链接");
        if (S_ISDIR(m)) {
            *skip = true;
            return {};
        }
        if ((m & S_IFMT) != 0 && !S_ISREG(m)) return QStringLiteral("特殊文件");
        *mode = m & 07777 & ~mode_t(S_ISUID | S_ISGID | S_ISVTX);
    }
    if (name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'))) {
        *skip = true;
        return {};
    }
    const QString base = parts.last();
    if (base.isEmpty() || base == QLatin1String(".")) return QStringLiteral("无效的文件名");
    return {};
}

bool readEntries(zip_t* z, const QStringList& reserved, QList<Entry>* entries, QString* error) {
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* raw = zip_get_name(z, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        zip_stat_t st;
        zip_stat_init(&st);
        if (!raw || zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0) {
            *error = QStringLiteral("升级包的目录已损坏");
            return false;
        }
        const QString name = QString::fromUtf8(raw);
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(z, zip_uint64_t(i), 0, &opsys, &attributes);
        bool skip = false;
        mode_t mode = 0;
        QString why = refusal(name, opsys, attributes, &skip, &mode);
        if (skip) continue;
        Entry e;
        e.index = zip_uint64_t(i);
        e.name = name.split(QRegularExpression(QStringLiteral("[/\\\\]"))).last();
        e.size = qint64(st.size);
        e.mode = mode;
        if (why.isEmpty() && reserved.contains(e.name, Qt::CaseInsensitive)) why = QStringLiteral("升级程序自用的文件名");
        if (!why.isEmpty()) {
            *error = QStringLiteral("升级包含有不安全的条目（%1）：%2").arg(why, name);
            return false;
        }
        // A later entry of the same name replaces an earlier one.
        entries->erase(std::remove_if(entries->begin(), entries->end(), [&](const Entry& o) { return o.name == e.name; }), entries->end());
        entries->append(e);
    }
    return true;
}

enum class StageResult { Ok, BadPackage, WriteFailed };

// Writes one entry, whole and synced, to `staged`, with the permissions of the archive, else those of
// the file it replaces, else 0644.
StageResult stageEntry(zip_t* z, const Entry& e, const QString& staged, const QString& target, QString* error) {
    step();
    zip_file_t* zf = zip_fopen_index(z, e.index, 0);
    if (!zf) {
        *error = QStringLiteral("升级包的条目已损坏：") + e.name;
        return StageResult::BadPackage;
    }
    const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> closer(zf, zip_fclose);
    const int fd = ::open(native(staged).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = failure(QStringLiteral("无法写入文件"), e.name, staged, errno);
        return StageResult::WriteFailed;
    }
    QByteArray buf(1 << 16, Qt::Uninitialized);
    qint64 total = 0;
    StageResult result = StageResult::Ok;
    for (;;) {
        const zip_int64_t r = zip_fread(zf, buf.data(), zip_uint64_t(buf.size()));
        if (r < 0) {
            *error = QStringLiteral("升级包的条目已损坏：") + e.name;
            result = StageResult::BadPackage;
            break;
        }
        if (r == 0) break;
        for (qint64 off = 0; off < r;) {
            const ssize_t w = ::write(fd, buf.constData() + off, size_t(r - off));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                *error = failure(QStringLiteral("无法写入文件"), e.name, staged, w < 0 ? errno : ENOSPC);
                result = StageResult::WriteFailed;
                break;
            }
            off += w;
        }
        if (result != StageResult::Ok) break;
        total += r;
    }
    if (result == StageResult::Ok && total != e.size) {
        *error = QStringLiteral("升级包的条目已损坏：") + e.name;
        result = StageResult::BadPackage;
    }
    if (result == StageResult::Ok && ::fsync(fd) != 0) {
        *error = failure(QStringLiteral("无法写入文件"), e.name, staged, errno);
        result = StageResult::WriteFailed;
    }
    mode_t mode = e.mode & 0777;
    if (mode == 0) {
        struct stat old;
        mode = ::stat(native(target).constData(), &old) == 0 ? (old.st_mode & 0777) : 0644;
    }
    ::fchmod(fd, mode);
    ::close(fd);
    return result;
}

// ---- the journal ----

struct Item {
    QString name;
    bool hadOld = false;  // a file of this name was there before the release
};

struct Plan {
    QDir dir;
    QList<Item> items;
    QString target(const Item& i) const { return dir.absoluteFilePath(i.name); }
    QString staged(const Item& i) const { return dir.absoluteFilePath(kStagingFolder + QLatin1Char('/') + i.name); }
    QString backup(const Item& i) const { return dir.absoluteFilePath(kBackupFolder + QLatin1Char('/') + i.name); }
    QString journal() const { return dir.absoluteFilePath(kJournalName); }
    QString rollbackJournal() const { return dir.absoluteFilePath(kRollbackJournalName); }
};

// The journal: one line per file ("1 " or "0 ": an older file was there, then the name
// percent-encoded), then "end". Written beside and renamed into place under the apply's name; turning
// to the rollback is a rename too, which needs no room on the disk.
bool writeJournal(const Plan& p, QString* error) {
    step();
    QByteArray text;
    for (const Item& i : p.items) text += (i.hadOld ? "1 " : "0 ") + QUrl::toPercentEncoding(i.name) + '\n';
    text += "end\n";
    const QString temp = p.journal() + QStringLiteral(".tmp");
    const int fd = ::open(native(temp).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0 && ::write(fd, text.constData(), size_t(text.size())) == ssize_t(text.size()) && ::fsync(fd) == 0;
    const int err = errno;
    if (fd >= 0) ::close(fd);
    ok = ok && ::rename(native(temp).constData(), native(p.journal()).constData()) == 0;
    if (!ok) {
        *error = failure(QStringLiteral("无法写入文件"), kJournalName, temp, err ? err : errno);
        ::unlink(native(temp).constData());
        return false;
    }
    syncFolder(p.dir.absolutePath());
    return true;
}

// From here on an interrupted run is rolled back, not forward.
void turnToRollback(const Plan& p) {
    step();
    if (::rename(native(p.journal()).constData(), native(p.rollbackJournal()).constData()) == 0) syncFolder(p.dir.absolutePath());
}

enum class JournalState { None, Apply, Rollback, Damaged };

JournalState readJournal(Plan* p) {
    const bool apply = present(p->journal()), rollback = present(p->rollbackJournal());
    if (!apply && !rollback) return JournalState::None;
    if (apply && rollback) return JournalState::Damaged;
    QFile f(apply ? p->journal() : p->rollbackJournal());
    if (!f.open(QIODevice::ReadOnly)) return JournalState::Damaged;
    const QList<QByteArray> lines = f.readAll().split('\n');
    // items..., "end", and the empty text after the last line end
    if (lines.size() < 2 || lines.last() != "" || lines[lines.size() - 2] != "end") return JournalState::Damaged;
    for (int i = 0; i < lines.size() - 2; ++i) {
        const QByteArray& l = lines[i];
        if (l.size() < 3 || (l[0] != '0' && l[0] != '1') || l[1] != ' ') return JournalState::Damaged;
        const QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(l.mid(2)));
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String("..")) return JournalState::Damaged;
        p->items.append({name, l[0] == '1'});
    }
    return apply ? JournalState::Apply : JournalState::Rollback;
}

// ---- replacing and putting back ----

// Whether the release's file is in place: its staged copy was renamed over the target. A file that had
// an older one is replaced once the target is no longer the file its backup names (the backup is made
// first, as a second name of the old file, and stays until the journal goes); an added file is in
// place once it exists.
bool inPlace(const Plan& p, const Item& i) {
    struct stat target, backup;
    if (::lstat(native(p.target(i)).constData(), &target) != 0) return false;
    if (!i.hadOld) return true;
    if (::lstat(native(p.backup(i)).constData(), &backup) != 0) return false;  // never backed up: never replaced
    return target.st_dev != backup.st_dev || target.st_ino != backup.st_ino;
}

// Puts every staged file in place, each after a backup of the file it replaces. Resumable: a file
// whose staged copy is gone and that is in place already is passed over, a backup made earlier is
// kept. A staged copy that is gone while its file is not in place (the staging folder removed by
// someone else) cannot be put in place: false, and the apply is rolled back. `placed` counts the
// files put in place by this call.
bool placeAll(const Plan& p, int* placed, QString* error) {
    for (const Item& i : p.items) {
        if (!present(p.staged(i))) {
            if (inPlace(p, i)) continue;
            *error = QStringLiteral("升级文件丢失：%1").arg(i.name);
            return false;
        }
        const QByteArray target = native(p.target(i));
        if (i.hadOld && !present(p.backup(i))) {
            step();
            if (::link(target.constData(), native(p.backup(i)).constData()) != 0) {
                *error = failure(QStringLiteral("无法替换文件"), i.name, p.target(i), errno);
                return false;
            }
        }
        step();
        if (::rename(native(p.staged(i)).constData(), target.constData()) != 0) {
            *error = failure(QStringLiteral("无法替换文件"), i.name, p.target(i), errno);
            return false;
        }
        ++*placed;
    }
    return true;
}

// Puts back every file replaced, and removes every file added, last first. Resumable: a backup that
// is gone has been put back (or its file was never replaced).
bool putBack(const Plan& p, QString* error) {
    bool ok = true;
    for (int k = p.items.size() - 1; k >= 0; --k) {
        const Item& i = p.items[k];
        const QByteArray target = native(p.target(i));
        if (i.hadOld) {
            if (!present(p.backup(i))) continue;
            step();
            // When the file was never replaced, backup and target are one file and this changes nothing.
            if (::rename(native(p.backup(i)).constData(), target.constData()) != 0) {
                if (ok) *error = failure(QStringLiteral("无法还原文件"), i.name, p.target(i), errno);
                ok = false;
            }
        } else if (!present(p.staged(i)) && present(p.target(i))) {
            step();
            if (::unlink(target.constData()) != 0) {
                if (ok) *error = failure(QStringLiteral("无法删除新增的文件"), i.name, p.target(i), errno);
                ok = false;
            }
        }
    }
    return ok;
}

void removeWorkFolders(const QDir& dir) {
    for (const QString& f : {kStagingFolder, kBackupFolder}) {
        const QString path = dir.absoluteFilePath(f);
        // Only a real folder is emptied: a link of that name goes alone, what it points to stays.
        if (isFolder(path))
            QDir(path).removeRecursively();
        else
            ::unlink(native(path).constData());
    }
    QFile::remove(dir.absoluteFilePath(kJournalName + QStringLiteral(".tmp")));
}

// The journal goes (the release, or the old files, are now the program), then what it kept.
void closeJournal(const Plan& p) {
    syncFolder(p.dir.absolutePath());
    step();
    ::unlink(native(p.journal()).constData());
    ::unlink(native(p.rollbackJournal()).constData());
    syncFolder(p.dir.absolutePath());
    removeWorkFolders(p.dir);
}

// Leftovers of a run that was interrupted before its journal existed or after it was gone, and the
// temporary files of earlier versions of the updater (".<name>.<pid>.part").
void removeLeftovers(const QDir& dir) {
    removeWorkFolders(dir);
    static const QRegularExpression part(QStringLiteral("^\\..+\\.\\d+\\.part$"));
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks))
        if (part.match(fi.fileName()).hasMatch()) QFile::remove(fi.absoluteFilePath());
}

// Rolls back to the end; the journal turns to the rollback first, so that a run killed on the way
// goes on rolling back rather than forward.
bool rollBack(const Plan& p, bool turned, QString* error) {
    if (!turned) turnToRollback(p);
    if (!putBack(p, error)) return false;
    closeJournal(p);
    return true;
}

RecoverResult recover(const QString& folder, QString* error) {
    Plan p;
    p.dir = QDir(folder);
    const JournalState state = readJournal(&p);
    switch (state) {
        case JournalState::None:
            removeLeftovers(p.dir);
            return RecoverResult::Nothing;
        case JournalState::Damaged:
            *error = QStringLiteral("升级日志已损坏：") + (present(p.journal()) ? p.journal() : p.rollbackJournal());
            return RecoverResult::Failed;
        case JournalState::Apply: {
            // Finished when every file can be put in place; otherwise (a file that cannot be replaced,
            // a staged file gone) rolled back, while the backups are still there.
            int placed = 0;
            QString why;
            if (placeAll(p, &placed, &why)) {
                closeJournal(p);
                return RecoverResult::Finished;
            }
            break;
        }
        case JournalState::Rollback:
            break;
    }
    if (!rollBack(p, state == JournalState::Rollback, error)) return RecoverResult::Failed;
    return RecoverResult::Undone;
}

}  // namespace

RecoverResult RecoverRelease(const QString& folder, QString* error) {
    try {
        return recover(folder, error);
    } catch (const Killed&) {
        return RecoverResult::Interrupted;
    }
}

ApplyOutcome ApplyRelease(const QString& archive, const QString& folder, const QString& last) {
    ApplyOutcome out;
    try {
        // An earlier run's apply is ended first, whichever way.
        QString error;
        if (recover(folder, &error) == RecoverResult::Failed) {
            out.result = ApplyResult::Incomplete;
            out.error = error;
            return out;
        }
        int zerr = 0;
        const Zip z(zip_open(native(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &zerr));
        if (!z) {
            zip_error_t e;
            zip_error_init_with_code(&e, zerr);
            out.result = ApplyResult::Refused;
            out.error = QStringLiteral("升级包不是有效的压缩文件：") + QString::fromUtf8(zip_error_strerror(&e));
            zip_error_fini(&e);
            return out;
        }
        Plan p;
        p.dir = QDir(folder);
        QStringList reserved{kStagingFolder, kBackupFolder, kJournalName, kRollbackJournalName, kJournalName + QStringLiteral(".tmp")};
        if (QFileInfo(archive).absoluteDir() == p.dir) reserved << QFileInfo(archive).fileName();
        QList<Entry> entries;
        if (!readEntries(z.get(), reserved, &entries, &out.error)) {
            out.result = ApplyResult::Refused;
            return out;
        }
        // The program that starts the update again goes last.
        std::stable_partition(entries.begin(), entries.end(), [&](const Entry& e) { return e.name != last; });

        // 1. Stage.
        const QString staging = p.dir.absoluteFilePath(kStagingFolder);
        if (!p.dir.mkpath(kStagingFolder)) {
            out.error = failure(QStringLiteral("无法写入文件"), kStagingFolder, staging, errno);
            return out;
        }
        for (const Entry& e : entries) {
            const Item i{e.name, false};
            const StageResult r = stageEntry(z.get(), e, p.staged(i), p.target(i), &out.error);
            if (r != StageResult::Ok) {
                removeWorkFolders(p.dir);
                out.result = r == StageResult::BadPackage ? ApplyResult::Refused : ApplyResult::NotApplied;
                return out;
            }
        }
        syncFolder(staging);

        // 2. Journal.
        for (const Entry& e : entries) p.items.append({e.name, present(p.dir.absoluteFilePath(e.name))});
        if (!p.dir.mkpath(kBackupFolder) || !writeJournal(p, &out.error)) {
            if (out.error.isEmpty()) out.error = failure(QStringLiteral("无法写入文件"), kBackupFolder, p.dir.absoluteFilePath(kBackupFolder), errno);
            removeWorkFolders(p.dir);
            return out;
        }

        // 3. Replace; 4. commit, or put everything back.
        int placed = 0;
        if (placeAll(p, &placed, &out.error)) {
            closeJournal(p);
            out.result = ApplyResult::Applied;
            return out;
        }
        out.restored = placed;
        QString why;
        out.result = rollBack(p, false, &why) ? ApplyResult::NotApplied : ApplyResult::Incomplete;
        if (out.result == ApplyResult::Incomplete) out.error += QLatin1Char('\n') + why;
        return out;
    } catch (const Killed&) {
        out.result = ApplyResult::Interrupted;
        return out;
    }
}

}  // namespace belq::updater
