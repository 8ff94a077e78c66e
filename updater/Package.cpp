#include "Package.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

namespace belq::updater {

namespace {

bool sodiumReady() {
    static const bool ok = sodium_init() >= 0;
    return ok;
}

bool hashFile(const QString& file, crypto_sign_state* st, QString* error) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取升级包：") + QFileInfo(file).fileName();
        return false;
    }
    crypto_sign_init(st);
    QByteArray buf(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = f.read(buf.data(), buf.size());
        if (n < 0) {
            *error = QStringLiteral("无法读取升级包：") + QFileInfo(file).fileName();
            return false;
        }
        if (n == 0) break;
        crypto_sign_update(st, reinterpret_cast<const unsigned char*>(buf.constData()), quint64(n));
    }
    return true;
}

}  // namespace

bool VerifyPackage(const QString& file, const QString& sigFile, const QString& publicKeyHex, QString* error) {
    if (!sodiumReady()) {
        *error = QStringLiteral("签名库无法初始化");
        return false;
    }
    const QByteArray key = QByteArray::fromHex(publicKeyHex.trimmed().toLatin1());
    if (publicKeyHex.trimmed().size() != 2 * kPublicKeyBytes || key.size() != kPublicKeyBytes) {
        *error = QStringLiteral("没有配置升级包的签名公钥");
        return false;
    }
    QFile s(sigFile);
    if (!s.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("升级包的签名文件缺失");
        return false;
    }
    const QByteArray sig = s.readAll();
    if (sig.size() != kSignatureBytes) {
        *error = QStringLiteral("升级包的签名文件无效");
        return false;
    }
    crypto_sign_state st;
    if (!hashFile(file, &st, error)) return false;
    if (crypto_sign_final_verify(&st, reinterpret_cast<const unsigned char*>(sig.constData()), reinterpret_cast<const unsigned char*>(key.constData())) != 0) {
        *error = QStringLiteral("升级包的签名不符");
        return false;
    }
    return true;
}

QByteArray SignFile(const QString& file, const QByteArray& secretKey) {
    if (!sodiumReady() || secretKey.size() != kSecretKeyBytes) return {};
    crypto_sign_state st;
    QString error;
    if (!hashFile(file, &st, &error)) return {};
    QByteArray sig(kSignatureBytes, '\0');
    unsigned long long len = 0;
    crypto_sign_final_create(&st, reinterpret_cast<unsigned char*>(sig.data()), &len, reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return sig;
}

void MakeKeyPair(QByteArray* publicKey, QByteArray* secretKey) {
    sodiumReady();
    publicKey->resize(kPublicKeyBytes);
    secretKey->resize(kSecretKeyBytes);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey->data()), reinterpret_cast<unsigned char*>(secretKey->data()));
}

namespace {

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

}  // namespace

bool SafeExtract(const QString& archive, const QString& folder, QString* error, QStringList* written) {
    int zerr = 0;
    zip_t* z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &zerr);
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, zerr);
        *error = QStringLiteral("升级包不是有效的压缩文件：") + QString::fromUtf8(zip_error_strerror(&e));
        zip_error_fini(&e);
        return false;
    }
    const QDir dir(folder);
    QList<Entry> entries;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* raw = zip_get_name(z, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        zip_stat_t st;
        zip_stat_init(&st);
        if (!raw || zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0) {
            *error = QStringLiteral("升级包的目录已损坏");
            zip_close(z);
            return false;
        }
        const QString name = QString::fromUtf8(raw);
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(z, zip_uint64_t(i), 0, &opsys, &attributes);
        bool skip = false;
        mode_t mode = 0;
        const QString why = refusal(name, opsys, attributes, &skip, &mode);
        if (!why.isEmpty()) {
            *error = QStringLiteral("升级包含有不安全的条目（%1）：%2").arg(why, name);
            zip_close(z);
            return false;
        }
        if (skip) continue;
        Entry e;
        e.index = zip_uint64_t(i);
        e.name = name.split(QRegularExpression(QStringLiteral("[/\\\\]"))).last();
        e.size = qint64(st.size);
        e.mode = mode;
        // A later entry of the same name replaces an earlier one.
        entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const Entry& o) { return o.name == e.name; }), entries.end());
        entries.append(e);
    }

    // Write every file beside its target.
    QStringList temps;
    auto discard = [&] {
        for (const QString& t : temps) QFile::remove(t);
    };
    QByteArray buf(1 << 16, Qt::Uninitialized);
    for (const Entry& e : entries) {
        const QString target = dir.absoluteFilePath(e.name);
        const QString temp = dir.absoluteFilePath(QStringLiteral(".%1.%2.part").arg(e.name).arg(::getpid()));
        temps << temp;
        QFile out(temp);
        zip_file_t* zf = zip_fopen_index(z, e.index, 0);
        if (!zf || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            if (zf) zip_fclose(zf);
            *error = QStringLiteral("无法解压文件：") + e.name;
            discard();
            zip_close(z);
            return false;
        }
        qint64 total = 0;
        bool ok = true;
        for (;;) {
            const zip_int64_t r = zip_fread(zf, buf.data(), zip_uint64_t(buf.size()));
            if (r < 0) {
                ok = false;
                break;
            }
            if (r == 0) break;
            if (out.write(buf.constData(), r) != r) {
                ok = false;
                break;
            }
            total += r;
        }
        zip_fclose(zf);
        ok = ok && total == e.size && out.flush() && ::fsync(out.handle()) == 0;
        out.close();
        if (!ok) {
            *error = QStringLiteral("无法解压文件：") + e.name;
            discard();
            zip_close(z);
            return false;
        }
        mode_t mode = e.mode & 0777;
        if (mode == 0) {
            struct stat old;
            mode = ::stat(QFile::encodeName(target).constData(), &old) == 0 ? (old.st_mode & 0777) : 0644;
        }
        ::chmod(QFile::encodeName(temp).constData(), mode);
    }
    zip_close(z);

    // Then put them in place, each by one rename.
    for (int i = 0; i < entries.size(); ++i) {
        const QString target = dir.absoluteFilePath(entries[i].name);
        if (::rename(QFile::encodeName(temps[i]).constData(), QFile::encodeName(target).constData()) != 0) {
            *error = QStringLiteral("无法替换文件：") + entries[i].name;
            for (int j = i; j < temps.size(); ++j) QFile::remove(temps[j]);
            return false;
        }
        if (written) written->append(entries[i].name);
    }
    return true;
}

void CompressStream(QByteArray& data) {
    if (data.isEmpty()) return;
    uLongf len = compressBound(uLong(data.size()));
    QByteArray out(4 + int(len), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef*>(out.data() + 4), &len, reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()), 9);
    qToLittleEndian<qint32>(qint32(data.size()), out.data());
    out.resize(4 + int(len));
    data = out;
}

bool DecompressStream(QByteArray& data) {
    if (data.isEmpty()) return true;
    if (data.size() < 4) return false;
    const qint32 size = qFromLittleEndian<qint32>(data.constData());
    if (size < 0) return false;
    QByteArray out(size, Qt::Uninitialized);
    uLongf len = uLongf(size);
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(data.constData() + 4), uLong(data.size() - 4)) != Z_OK ||
        len != uLongf(size))
        return false;
    data = out;
    return true;
}

}  // namespace belq::updater
