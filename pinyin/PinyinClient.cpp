#include "pinyin/PinyinClient.h"

#include "pinyin/Pindrel.h"

#include <QByteArray>

#include <iconv.h>
#include <cerrno>
#include <cstdlib>

namespace {

#if Q_BYTE_ORDER == Q_BIG_ENDIAN
constexpr const char* kUtf16 = "UTF-16BE";
#else
constexpr const char* kUtf16 = "UTF-16LE";
#endif

// One encoder per thread; an iconv descriptor must not be used by two threads at once.
struct Encoder {
    iconv_t cd = iconv_open("CP936", kUtf16);
    ~Encoder() {
        if (ok()) iconv_close(cd);
    }
    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
    void reset() { iconv(cd, nullptr, nullptr, nullptr, nullptr); }
};

void appendInitials(QString& result, const QByteArray& gbk) {
    if (gbk.isEmpty()) return;
    size_t n = 0;
    char16_t* text = HzToPy(gbk.constData(), static_cast<size_t>(gbk.size()), &n);
    if (text == nullptr) return;
    result.append(QStringView(text, static_cast<qsizetype>(n)));
    std::free(text);
}

}  // namespace

QString HzToPyText(const QString& text) {
    thread_local Encoder enc;
    QString result;
    if (text.isEmpty()) return result;
    if (!enc.ok()) {  // no GBK converter: only ASCII can be handed over
        QByteArray bytes;
        for (QChar c : text) bytes.append(c.unicode() < 0x80 ? char(c.unicode()) : '?');
        appendInitials(result, bytes);
        return result;
    }

    enc.reset();
    char* in = reinterpret_cast<char*>(const_cast<QChar*>(text.constData()));
    size_t inLeft = static_cast<size_t>(text.size()) * sizeof(QChar);
    QByteArray buf(text.size() * 2 + 16, Qt::Uninitialized);
    QByteArray gbk;  // the current run of characters that GBK can represent
    while (inLeft > 0) {
        char* dst = buf.data();
        size_t dstLeft = static_cast<size_t>(buf.size());
        const size_t r = iconv(enc.cd, &in, &inLeft, &dst, &dstLeft);
        const int err = errno;
        gbk.append(buf.constData(), buf.size() - static_cast<qsizetype>(dstLeft));
        if (r != static_cast<size_t>(-1)) break;
        if (err == E2BIG) continue;
        // Not representable (or a lone surrogate): close the run and keep the character as it is.
        appendInitials(result, gbk);
        gbk.clear();
        const auto* u = reinterpret_cast<const QChar*>(in);
        qsizetype units = 1;
        if (inLeft >= 2 * sizeof(QChar) && u[0].isHighSurrogate() && u[1].isLowSurrogate()) units = 2;
        result.append(u, units);
        in += units * sizeof(QChar);
        inLeft -= static_cast<size_t>(units) * sizeof(QChar);
        enc.reset();
    }
    appendInitials(result, gbk);
    return result;
}
