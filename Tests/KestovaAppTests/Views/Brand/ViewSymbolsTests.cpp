// The symbols the views name by address: an unknown name draws nothing and
// says nothing, so a misspelt one would only show as a missing icon.

#include "Views/Brand/SymbolImageProvider.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <iostream>

using namespace Qt::StringLiterals;

namespace {

TEST(ViewSymbols, EveryNamedSymbolIsInTheTable)
{
    // "image://symbol/<name>/…" written out, and the names the reel card's
    // capsules give as `symbol: "<name>"`.
    const QRegularExpression named(uR"((?:image://symbol/|\bsymbol: ")([a-z][a-z0-9.]*[a-z0-9])[/"])"_s);
    const QStringList table = SymbolImageProvider::names();
    int files = 0;
    int names = 0;
    QDirIterator qml(u":/qt-project.org/imports/Kestova/qml"_s, {u"*.qml"_s}, QDir::Files,
                     QDirIterator::Subdirectories);
    while (qml.hasNext()) {
        QFile file(qml.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        ++files;
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch &match : named.globalMatch(text)) {
            ++names;
            EXPECT_TRUE(table.contains(match.captured(1)))
                << match.captured(1).toStdString() << " in " << file.fileName().toStdString();
        }
    }
    EXPECT_GT(files, 20);
    EXPECT_GT(names, 10);
}

// The symbols the desktop's icon theme has no fitting shape for are the
// program's own drawings: each reads as its name at 12 pixels and larger
// (the picture shows them at 12, 16, 24 and 48), and the marks that tell
// them apart are there: the arrow cut out of the disc, the film's
// perforations, the gift's ribbon gap, the spread fingers, the plane's fold.
TEST(ViewSymbols, OwnDrawingsShowWhatTheyAreNamed)
{
    struct Case
    {
        const char *name;
        QList<QPoint> filled;    // on a 24 × 24 grid
        QList<QPoint> see;       // see-through on the same grid
    };
    const Case cases[] = {
        {"arrow.down.circle.fill", {{3, 12}, {12, 21}, {20, 12}}, {{12, 8}, {12, 15}, {9, 14}}},
        {"gift.fill", {{5, 10}, {19, 10}, {7, 18}, {17, 18}}, {{12, 17}, {12, 10}}},
        {"film", {{4, 5}, {12, 2}, {20, 18}, {12, 11}}, {{6, 5}, {18, 13}, {12, 8}, {12, 16}}},
        {"hand.raised.fill", {{8, 6}, {12, 4}, {15, 6}, {18, 9}, {14, 17}}, {{13, 8}, {17, 5}, {5, 5}}},
        {"paperplane.fill", {{5, 11}, {19, 5}, {13, 19}}, {{5, 19}, {19, 19}, {4, 4}}},
    };
    const QList<int> sides = {12, 16, 24, 48};
    QImage sheet(sides.size() * 56 + 8, int(std::size(cases)) * 56 + 8, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0x0c, 0x0b, 0x0a));
    QPainter painter(&sheet);
    int row = 0;
    for (const Case &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SymbolImageProvider::shapeFile(name).value_or(QString()).startsWith(u":/"_s));
        const QImage large = SymbolImageProvider::render(name, Qt::white, 48);
        for (const QPoint &point : c.filled)
            EXPECT_GT(qAlpha(large.pixel(point * 2 + QPoint(1, 1))), 200) << point.x() << "," << point.y();
        for (const QPoint &point : c.see)
            EXPECT_LT(qAlpha(large.pixel(point * 2 + QPoint(1, 1))), 50) << point.x() << "," << point.y();
        // At 12 pixels it still covers a fair part of its square, not a speck.
        const QImage small = SymbolImageProvider::render(name, Qt::white, 12);
        int covered = 0;
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 12; ++x)
                covered += qAlpha(small.pixel(x, y)) > 128;
        }
        EXPECT_GT(covered, 25);
        for (int i = 0; i < sides.size(); ++i) {
            painter.drawImage(QPoint(8 + i * 56, 8 + row * 56),
                              SymbolImageProvider::render(name, QColor(0xe8, 0xc9, 0x7f), sides.at(i)));
        }
        ++row;
    }
    painter.end();
    const QString folder = qEnvironmentVariable("KESTOVA_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(folder);
    const QString path = folder + u"/own-symbols.png"_s;
    EXPECT_TRUE(sheet.save(path));
    std::cout << "picture: " << path.toStdString() << '\n';
}

} // namespace

