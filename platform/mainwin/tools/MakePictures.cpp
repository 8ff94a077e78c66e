// Writes the JPEG pictures of the main window: MainWindowPictures <folder>
#include "Commands.h"
#include "Pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

using namespace belq::mainwin;

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // Exit code 2 is kept for a missing folder argument, apart from 1, which the later steps use
    // for failure.
    if (argc < 2) {
        std::fprintf(stderr, "usage: MainWindowPictures <folder>\n");
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    // mkpath(".") creates the folder and any missing parents; if that fails, nothing is drawn.
    if (!dir.mkpath(QStringLiteral("."))) return 1;
    const auto& pages = PageTable();
    int written = 0;
    auto save = [&](const QImage& img, const QString& name) {
        // Only saves that succeed are counted, written as JPEG at quality 90.
        if (img.save(dir.filePath(name + QStringLiteral(".jpg")), "JPG", 90)) ++written;
    };
    // seed goes up once per button, across every page in table order, so each button picture gets
    // its own value: 0, 1, 2 and so on.
    int seed = 0;
    for (size_t k = 0; k < pages.size(); ++k) {
        const QString title = QString::fromUtf16(pages[k].title);
        // Each page gives a normal and a hot picture, numbered from 1: page 0 writes column_1.jpg
        // and column_1_hot.jpg.
        save(DrawColumnPicture(int(k) + 1, title, false), QStringLiteral("column_%1").arg(k + 1));
        save(DrawColumnPicture(int(k) + 1, title, true), QStringLiteral("column_%1_hot").arg(k + 1));
    }
    for (const PageDef& page : pages)
        for (const PageRow& row : page.rows)
            for (const PageButton& b : row.buttons) save(DrawButtonPicture(QString::fromUtf16(b.caption), seed++), QString::fromLatin1(b.picture));
    std::printf("%d pictures written to %s\n", written, qPrintable(dir.absolutePath()));
    // Success needs just one saved picture, even if others failed.
    return written > 0 ? 0 : 1;
}
