// The symbols the views name by address: an unknown name draws nothing and
// says nothing, so a misspelt one would only show as a missing icon.

#include "Views/SymbolImageProvider.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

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

} // namespace
