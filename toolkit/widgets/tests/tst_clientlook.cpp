// The client's look on a real application object: Qt's Chinese catalogue for the standard buttons,
// "*" as the password character (also under a style sheet), and the application's icon.
#include "ClientLook.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTest>
#include <QToolTip>

using namespace belq;

class TestClientLook : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { look::InstallClientLook(*qApp); }

    void standardButtonsSpeakChinese() {
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No | QMessageBox::Retry);
        const std::pair<QMessageBox::StandardButton, const char*> expected[] = {
            {QMessageBox::Ok, "确定"}, {QMessageBox::Cancel, "取消"}, {QMessageBox::Yes, "是"}, {QMessageBox::No, "否"}, {QMessageBox::Retry, "重试"}};
        for (const auto& [button, text] : expected) {
            // Qt marks the mnemonic with "&" and may add it in brackets: "是(&Y)".
            QString shown = box.button(button)->text();
            shown.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&")));
            QCOMPARE(shown, QString::fromUtf8(text));
        }
    }

    void passwordsEchoStars() {
        QLineEdit plain;
        plain.setEchoMode(QLineEdit::Password);
        QLineEdit styled;
        styled.setEchoMode(QLineEdit::Password);
        styled.setStyleSheet(QStringLiteral("QLineEdit { background: transparent; font-size: 14px; }"));
        for (QLineEdit* e : {&plain, &styled}) {
            e->setText(QStringLiteral("abc"));
            QCOMPARE(e->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, e), int('*'));
            QCOMPARE(e->displayText(), QStringLiteral("***"));
        }
    }

    void dropDownOpensUnderItsBox() {
        QWidget w;
        auto* box = new QComboBox(&w);
        box->addItems({QStringLiteral("南方服务器"), QStringLiteral("北方服务器")});
        box->setCurrentIndex(1);
        w.resize(300, 200);
        box->setGeometry(20, 20, 200, 28);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        box->showPopup();
        QWidget* popup = box->view()->window();
        QTRY_VERIFY(popup->isVisible());
        QVERIFY(popup->geometry().top() >= box->mapToGlobal(QPoint(0, box->height())).y() - 1);
        box->hidePopup();
    }

    // A text its box cuts shows whole as the box's tool tip; a text shown whole, or a box with a tool
    // tip of its own, keeps its own. Whole means the box's width holds the text in its font.
    void cutTextsShowWholeAsToolTips_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("cut");
        for (const char* kind : {"edit", "label", "combo"}) {
            QTest::addRow("%s narrower than its text", kind) << kind << 90 << true;
            QTest::addRow("%s holding its text", kind) << kind << 600 << false;
        }
    }
    void cutTextsShowWholeAsToolTips() {
        QFETCH(QString, kind);
        QFETCH(int, width);
        QFETCH(bool, cut);
        const QString name = QStringLiteral("上海市浦东新区张江高科技园区长名称贸易有限公司");
        QWidget window;
        QWidget* box = nullptr;
        if (kind == QLatin1String("edit")) {
            auto* e = new QLineEdit(name, &window);
            e->setReadOnly(true);
            e->setCursorPosition(0);
            box = e;
        } else if (kind == QLatin1String("label")) {
            box = new QLabel(name, &window);
        } else {
            auto* c = new QComboBox(&window);
            c->addItem(name);
            box = c;
        }
        box->setGeometry(10, 10, width, 24);
        window.resize(width + 20, 50);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(look::CutText(box).isEmpty(), !cut);
        if (!cut) QVERIFY(box->width() > box->fontMetrics().horizontalAdvance(name));
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        const QPoint at = box->rect().center();
        QHelpEvent help(QEvent::ToolTip, at, box->mapToGlobal(at));
        QApplication::sendEvent(box, &help);
        if (cut) {
            QTRY_COMPARE(QToolTip::text(), name);
            // A tool tip of the box's own stays its own.
            QToolTip::hideText();
            QTRY_VERIFY(!QToolTip::isVisible());
            box->setToolTip(QStringLiteral("客户"));
            QApplication::sendEvent(box, &help);
            QTRY_COMPARE(QToolTip::text(), QStringLiteral("客户"));
        } else {
            QVERIFY(!QToolTip::isVisible());
        }
        QToolTip::hideText();
    }

    void applicationIcon() {
        QVERIFY(!QApplication::windowIcon().isNull());
        QVERIFY(!look::ApplicationIcon().pixmap(32, 32).isNull());
        QWidget w;  // a window without an icon of its own carries the application's
        QCOMPARE(w.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    }
};

QTEST_MAIN(TestClientLook)
#include "tst_clientlook.moc"
