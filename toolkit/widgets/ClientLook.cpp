#include "ClientLook.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QTranslator>
#include <QWidget>

namespace belq::look {

namespace {
// The client's style: the platform's own, with "*" as the password character and drop-down lists
// that open under their boxes.
class ClientStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        // A drop-down list opens under its box, not over it.
        if (hint == SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QPixmap drawIcon(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = size * 0.18;
    QLinearGradient g(0, 0, 0, size);
    g.setColorAt(0, QColor(0x2f, 0x80, 0xe0));
    g.setColorAt(1, QColor(0x12, 0x4a, 0x9c));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), r, r);
    QFont f;
    f.setBold(true);
    f.setPixelSize(int(size * 0.72));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("Q"));
    return pm;
}
}  // namespace

bool InstallQtTranslations(const QString& locale) {
    auto* app = QCoreApplication::instance();
    if (!app) return false;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool any = false;
    // qtbase holds the standard buttons and dialogs; qt_ pulls in the other modules' catalogues.
    for (const QString& catalogue : {QStringLiteral("qtbase_"), QStringLiteral("qt_")}) {
        auto* t = new QTranslator(app);
        if (t->load(catalogue + locale, folder)) {
            QCoreApplication::installTranslator(t);
            any = true;
        } else {
            delete t;
        }
    }
    return any;
}

QIcon ApplicationIcon() {
    QIcon icon;
    for (int s : {16, 24, 32, 48, 64}) icon.addPixmap(drawIcon(s));
    return icon;
}

void InstallClientLook(QApplication& app) {
    InstallQtTranslations();
    app.setStyle(new ClientStyle);
    QApplication::setWindowIcon(ApplicationIcon());
}

}  // namespace belq::look
