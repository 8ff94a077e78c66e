#include "ClientLook.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QToolTip>
#include <QTranslator>
#include <QWidget>

#include <algorithm>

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

// Shows the whole text of a cut text as its tool tip.
class WholeTextTips : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        if (!w->toolTip().isEmpty()) return false;
        const QString whole = CutText(w);
        if (whole.isEmpty()) return false;
        QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), whole, w);
        return true;
    }
};

// A digit typed into a date or time box replaces the part (hour, minute, day ...) the cursor stands in,
// as the desktop's date and time pickers do: Qt's box would put the digit beside the part's digits and
// refuse the number that makes. The digits that follow in the same part go on filling it.
class TypedDateParts : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* edit = qobject_cast<QDateTimeEdit*>(watched);
        if (!edit) return false;
        static constexpr const char* kTyping = "belqTypingSection";
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::FocusIn) edit->setProperty(kTyping, QVariant());
        if (e->type() != QEvent::KeyPress || edit->isReadOnly()) return false;
        const QString text = static_cast<QKeyEvent*>(e)->text();
        if (text.size() != 1 || !text.at(0).isDigit()) {
            edit->setProperty(kTyping, QVariant());
            return false;
        }
        const int section = edit->currentSectionIndex();
        const QVariant typing = edit->property(kTyping);
        const auto* line = edit->findChild<QLineEdit*>();
        if ((!typing.isValid() || typing.toInt() != section) && line && !line->hasSelectedText()) edit->setSelectedSection(edit->currentSection());
        edit->setProperty(kTyping, section);
        return false;
    }
};

int widestLine(const QFontMetrics& fm, const QString& text) {
    int w = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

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

QString CutText(const QWidget* widget) {
    if (auto* e = qobject_cast<const QLineEdit*>(widget)) {
        if (e->echoMode() != QLineEdit::Normal || e->text().isEmpty()) return {};
        QStyleOptionFrame opt;
        opt.initFrom(e);
        opt.rect = e->rect();
        opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
        // The edit keeps a margin of 2 pixels on each side of its text.
        const int room = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins()).width() - 4;
        return e->fontMetrics().horizontalAdvance(e->text()) > room ? e->text() : QString();
    }
    if (auto* l = qobject_cast<const QLabel*>(widget)) {
        if (l->wordWrap() || l->text().isEmpty() || l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())))
            return {};
        const int room = l->contentsRect().width() - 2 * l->margin() - std::max(l->indent(), 0);
        return widestLine(l->fontMetrics(), l->text()) > room ? l->text() : QString();
    }
    if (auto* c = qobject_cast<const QComboBox*>(widget)) {
        if (c->currentText().isEmpty()) return {};
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        opt.frame = c->hasFrame();
        const int room = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).width() - 4;
        return c->fontMetrics().horizontalAdvance(c->currentText()) > room ? c->currentText() : QString();
    }
    return {};
}

void InstallClientLook(QApplication& app) {
    InstallQtTranslations();
    app.setStyle(new ClientStyle);
    QApplication::setWindowIcon(ApplicationIcon());
    const QString tipsName = QStringLiteral("belqWholeTextTips");
    if (!app.findChild<QObject*>(tipsName, Qt::FindDirectChildrenOnly)) {
        auto* tips = new WholeTextTips(&app);
        tips->setObjectName(tipsName);
        app.installEventFilter(tips);
    }
    const QString partsName = QStringLiteral("belqTypedDateParts");
    if (!app.findChild<QObject*>(partsName, Qt::FindDirectChildrenOnly)) {
        auto* parts = new TypedDateParts(&app);
        parts->setObjectName(partsName);
        app.installEventFilter(parts);
    }
}

}  // namespace belq::look
