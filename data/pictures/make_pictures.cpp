// Draws the pictures of the log-in windows into the folder given as the only argument.
// Build once and run by hand when a picture changes:
//   g++ -std=c++20 -fPIC make_pictures.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make_pictures
//   QT_QPA_PLATFORM=offscreen /tmp/make_pictures data/pictures
// The big pictures are stored with a small palette so that the files stay small.

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <algorithm>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

QString outDir;

const QColor kDeep(0x0b, 0x3d, 0x91);
const QColor kBlue(0x1e, 0x6f, 0xd9);
const QColor kSky(0x4f, 0xa3, 0xf7);
const QColor kOrange(0xf5, 0x8a, 0x1f);
const QColor kOrangeHi(0xff, 0xa6, 0x3d);

QFont font(int pixel, bool bold = false) {
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(pixel);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// A palette of the 256 most frequent colours (each channel cut to 5 bits), the picture dithered onto it.
QImage toPalette(const QImage& src) {
    const QImage rgb = src.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) ++counts[line[x] & 0xfff8f8f8u];
    }
    QVector<QPair<int, QRgb>> order;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) order.append({it.value(), it.key()});
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QVector<QRgb> table;
    for (int i = 0; i < order.size() && table.size() < 256; ++i) table.append(order[i].second | 0xff040404u);
    return rgb.convertToFormat(QImage::Format_Indexed8, table, Qt::DiffuseDither);
}

void save(QImage img, const QString& name, bool palette) {
    if (palette) img = toPalette(img);
    const QString path = QDir(outDir).filePath(name);
    const bool jpeg = name.endsWith(QLatin1String(".jpg"));
    if (!img.save(path, jpeg ? "JPG" : "PNG", jpeg ? 82 : -1)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// The brand side: deep blue gradient, a faint network of nodes and a rising bar chart.
void paintBrand(QPainter& p, const QRect& r, bool withText) {
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, kDeep);
    g.setColorAt(1, kBlue);
    p.fillRect(r, g);
    QRandomGenerator rnd(20240501);
    QVector<QPointF> nodes;
    for (int i = 0; i < 18; ++i) nodes << QPointF(r.left() + 20 + rnd.bounded(r.width() - 40), r.top() + 20 + rnd.bounded(r.height() - 40));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    for (int i = 0; i < nodes.size(); ++i)
        for (int j = i + 1; j < nodes.size(); ++j)
            if (QLineF(nodes[i], nodes[j]).length() < 150) p.drawLine(nodes[i], nodes[j]);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 70));
    for (const QPointF& n : nodes) p.drawEllipse(n, 3, 3);
    if (r.height() < 200) return;  // headers: the network only
    // Bars of a chart, bottom left.
    const int base = r.bottom() - 60;
    const int heights[] = {40, 64, 52, 88, 110, 140};
    for (int i = 0; i < 6; ++i) {
        QRectF bar(r.left() + 60 + i * 34, base - heights[i], 22, heights[i]);
        QLinearGradient bg(bar.topLeft(), bar.bottomLeft());
        bg.setColorAt(0, QColor(255, 255, 255, 150));
        bg.setColorAt(1, QColor(255, 255, 255, 30));
        p.setBrush(bg);
        p.drawRoundedRect(bar, 3, 3);
    }
    QPainterPath trend;
    trend.moveTo(r.left() + 60, base - 60);
    for (int i = 0; i < 6; ++i) trend.lineTo(r.left() + 71 + i * 34, base - heights[i] - 18);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kOrangeHi, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(trend);
    p.setPen(Qt::NoPen);
    p.setBrush(kOrangeHi);
    p.drawEllipse(QPointF(r.left() + 71 + 5 * 34, base - heights[5] - 18), 5, 5);
    if (!withText) return;
    p.setPen(Qt::white);
    p.setFont(font(46, true));
    p.drawText(QRect(r.left() + 56, r.top() + 90, r.width() - 60, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quorvel"));
    p.setFont(font(20));
    p.drawText(QRect(r.left() + 58, r.top() + 152, r.width() - 60, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("企业进销存管理平台"));
    p.setPen(QColor(255, 255, 255, 190));
    p.setFont(font(14));
    p.drawText(QRect(r.left() + 58, r.top() + 186, r.width() - 60, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("采购 · 销售 · 仓库 · 资金 · 报表"));
}

void paintCardFrame(QPainter& p, const QRect& card) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRoundedRect(card.translated(0, 4), 10, 10);
    p.setBrush(Qt::white);
    p.drawRoundedRect(card, 10, 10);
}

// An input frame with a small glyph at its left.
void paintInput(QPainter& p, const QRect& r, int glyph) {
    p.setPen(QPen(QColor(0xc9, 0xd6, 0xe8), 1));
    p.setBrush(QColor(0xf7, 0xfa, 0xfe));
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    const QPointF c(r.left() + 17, r.center().y() + 0.5);
    p.setPen(QPen(kBlue, 1.6));
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
        case 0:  // person
            p.drawEllipse(c + QPointF(0, -4), 3.5, 3.5);
            p.drawArc(QRectF(c.x() - 7, c.y() + 1, 14, 12), 0, 180 * 16);
            break;
        case 1:  // lock
            p.drawRoundedRect(QRectF(c.x() - 6, c.y() - 1, 12, 9), 1.5, 1.5);
            p.drawArc(QRectF(c.x() - 4, c.y() - 8, 8, 10), 0, 180 * 16);
            break;
        default:  // shield
        {
            QPainterPath s;
            s.moveTo(c + QPointF(0, -8));
            s.lineTo(c + QPointF(7, -5));
            s.quadTo(c + QPointF(6, 5), c + QPointF(0, 8));
            s.quadTo(c + QPointF(-6, 5), c + QPointF(-7, -5));
            s.closeSubpath();
            p.drawPath(s);
            p.drawLine(c + QPointF(-3, 0), c + QPointF(-1, 3));
            p.drawLine(c + QPointF(-1, 3), c + QPointF(4, -3));
        }
    }
}

QImage newImage(int w, int h, bool transparent = false) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(transparent ? Qt::transparent : Qt::white);
    return img;
}

// Paints `img` with `paint` and stores it under `name` (with the small palette when asked).
void draw(const QString& name, QImage img, bool palette, const std::function<void(QPainter&, const QRect&)>& paint) {
    QPainter p(&img);
    paint(p, img.rect());
    p.end();
    save(img, name, palette);
}

// The card of the large log-in pictures, the edits' frames placed to match the window.
const QRect kCard(467, 84, 300, 400);

// A large log-in picture: brand on the left, the white card on the right with its title, when there
// is one, above the orange rule.
void paintCardPage(QPainter& p, const QRect& page, const QString& title) {
    paintBrand(p, page, true);
    paintCardFrame(p, kCard);
    if (!title.isEmpty()) {
        p.setPen(kDeep);
        p.setFont(font(22, true));
        p.drawText(QRect(kCard.left(), kCard.top() + 22, kCard.width(), 34), Qt::AlignCenter, title);
    }
    p.setPen(QPen(kOrange, 3));
    p.drawLine(kCard.center().x() - 18, kCard.top() + 62, kCard.center().x() + 18, kCard.top() + 62);
}

// The company log-in background: the card with the frames of the three edits (positions shared with the window).
void loginBackground() {
    draw(QStringLiteral("login_bg.png"), newImage(797, 548), true, [](QPainter& p, const QRect& page) {
        paintCardPage(p, page, QStringLiteral("平台登录"));
        paintInput(p, QRect(497, 170, 240, 36), 0);
        paintInput(p, QRect(497, 220, 240, 36), 1);
        paintInput(p, QRect(497, 270, 130, 36), 2);
        p.setPen(QColor(0xe3, 0xe9, 0xf2));
        p.drawLine(kCard.left() + 24, 398, kCard.right() - 24, 398);
        p.setPen(QColor(255, 255, 255, 170));
        p.setFont(font(12));
        p.drawText(QRect(0, 520, 797, 20), Qt::AlignCenter, QStringLiteral("Quorvel 企业管理平台 · 安全登录"));
    });
}

// The network page: the card without a title (the window puts its title "网络配置" there).
void networkBackground() {
    draw(QStringLiteral("network_bg.png"), newImage(797, 548), true, [](QPainter& p, const QRect& page) { paintCardPage(p, page, QString()); });
}

// The information page: what the platform is, drawn as one picture.
void infoBackground() {
    draw(QStringLiteral("info_bg.png"), newImage(797, 548), true, [](QPainter& p, const QRect& page) {
        paintCardPage(p, page, QStringLiteral("关于平台"));
        const QStringList lines = {QStringLiteral("一个平台帐号管理多个帐套"), QStringLiteral("采购、销售、库存实时联动"),
                                   QStringLiteral("收付款与往来帐清晰可查"), QStringLiteral("报表随时查询、打印、导出"),
                                   QStringLiteral("数据集中保存在应用服务器")};
        p.setFont(font(14));
        int y = kCard.top() + 96;
        for (const QString& l : lines) {
            p.setPen(Qt::NoPen);
            p.setBrush(kBlue);
            p.drawEllipse(QPointF(kCard.left() + 40, y + 11), 4, 4);
            p.setPen(QColor(0x33, 0x3d, 0x4d));
            p.drawText(QRect(kCard.left() + 54, y, kCard.width() - 70, 22), Qt::AlignLeft | Qt::AlignVCenter, l);
            y += 40;
        }
    });
}

// A wide button picture with its text; hover pictures are lighter.
void button(const QString& name, const QString& text, int w, int h, QColor top, QColor bottom, int pixel) {
    draw(name, newImage(w, h, true), false, [&](QPainter& p, const QRect& r) {
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, 0, h);
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        p.setPen(QPen(bottom.darker(115), 1));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 6, 6);
        p.setPen(QColor(255, 255, 255, 60));
        p.drawLine(QPointF(6, 1.5), QPointF(w - 6, 1.5));
        p.setPen(Qt::white);
        p.setFont(font(pixel, true));
        p.drawText(r, Qt::AlignCenter, text);
    });
}

void closeButton(const QString& name, bool hover) {
    draw(name, newImage(28, 28, true), false, [&](QPainter& p, const QRect&) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(hover ? QColor(0xe8, 0x4a, 0x3c) : QColor(255, 255, 255, 40));
        p.drawEllipse(QRectF(1, 1, 26, 26));
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9, 9), QPointF(19, 19));
        p.drawLine(QPointF(19, 9), QPointF(9, 19));
    });
}

// Round icons at the foot of the card: network, password change, information, back.
void icon(const QString& name, int kind) {
    draw(name, newImage(32, 32, true), false, [&](QPainter& p, const QRect&) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xea, 0xf2, 0xfd));
        p.drawEllipse(QRectF(0.5, 0.5, 31, 31));
        p.setPen(QPen(kBlue, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        const QPointF c(16, 16);
        switch (kind) {
            case 0:  // globe
                p.drawEllipse(c, 9, 9);
                p.drawEllipse(c, 4, 9);
                p.drawLine(c + QPointF(-9, 0), c + QPointF(9, 0));
                break;
            case 1:  // key
                p.drawEllipse(QPointF(11, 13), 4.5, 4.5);
                p.drawLine(QPointF(14.5, 16.5), QPointF(23, 25));
                p.drawLine(QPointF(20, 22), QPointF(22.5, 19.5));
                p.drawLine(QPointF(22, 24), QPointF(24.5, 21.5));
                break;
            case 2:  // information
                p.drawEllipse(c, 9, 9);
                p.setBrush(kBlue);
                p.drawEllipse(QPointF(16, 11.5), 1.2, 1.2);
                p.drawLine(QPointF(16, 15), QPointF(16, 21));
                break;
            default:  // back arrow
                p.drawLine(QPointF(9, 16), QPointF(23, 16));
                p.drawLine(QPointF(9, 16), QPointF(14, 11));
                p.drawLine(QPointF(9, 16), QPointF(14, 21));
        }
    });
}

// A window header: the brand's network with the title in white.
void paintHeader(QPainter& p, const QRect& r, const QRect& at, int pixel, const QString& title) {
    paintBrand(p, r, false);
    p.setPen(Qt::white);
    p.setFont(font(pixel, true));
    p.drawText(at, Qt::AlignLeft | Qt::AlignVCenter, title);
}

// The header of the account-set chooser (JPEG, like the other large window pictures).
void accountHeader() {
    draw(QStringLiteral("account_header.jpg"), QImage(610, 86, QImage::Format_RGB32), false, [](QPainter& p, const QRect& r) {
        paintHeader(p, r, QRect(24, 12, 400, 36), 24, QStringLiteral("选择帐套"));
        p.setPen(QColor(255, 255, 255, 200));
        p.setFont(font(13));
        p.drawText(QRect(26, 48, 560, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("请选择要登录的帐套，也可以新建或删除帐套"));
    });
}

// The header of the user log-in.
void userHeader() {
    draw(QStringLiteral("user_header.jpg"), QImage(360, 64, QImage::Format_RGB32), false,
         [](QPainter& p, const QRect& r) { paintHeader(p, r, QRect(20, 0, 320, 64), 20, QStringLiteral("用户登录")); });
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_pictures <folder>\n");
        return 2;
    }
    outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);
    loginBackground();
    networkBackground();
    infoBackground();
    button(QStringLiteral("login_btn.png"), QStringLiteral("登  录"), 240, 42, kBlue.lighter(110), kDeep, 17);
    button(QStringLiteral("login_btn_hover.png"), QStringLiteral("登  录"), 240, 42, kOrangeHi, kOrange, 17);
    closeButton(QStringLiteral("close.png"), false);
    closeButton(QStringLiteral("close_hover.png"), true);
    icon(QStringLiteral("network.png"), 0);
    icon(QStringLiteral("password.png"), 1);
    icon(QStringLiteral("info.png"), 2);
    icon(QStringLiteral("back.png"), 3);
    const QColor g1(0x3a, 0x8d, 0xf0), g2(0x17, 0x5c, 0xc4);
    const QColor r1(0xef, 0x6b, 0x5c), r2(0xc9, 0x3b, 0x2c);
    const QColor n1(0x9a, 0xa7, 0xb8), n2(0x6b, 0x78, 0x8a);
    button(QStringLiteral("btn_create.png"), QStringLiteral("新建"), 96, 32, g1, g2, 14);
    button(QStringLiteral("btn_delete.png"), QStringLiteral("删除"), 96, 32, r1, r2, 14);
    button(QStringLiteral("btn_next.png"), QStringLiteral("下一步"), 96, 32, kOrangeHi, kOrange, 14);
    button(QStringLiteral("btn_cancel.png"), QStringLiteral("取消"), 96, 32, n1, n2, 14);
    button(QStringLiteral("btn_ok.png"), QStringLiteral("确定"), 96, 32, g1, g2, 14);
    button(QStringLiteral("btn_build.png"), QStringLiteral("创建"), 96, 32, g1, g2, 14);
    button(QStringLiteral("btn_known.png"), QStringLiteral("我知道了"), 120, 34, kOrangeHi, kOrange, 15);
    accountHeader();
    userHeader();
    return 0;
}
