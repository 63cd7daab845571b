#include "State/WritingStyle.h"

#include "QtPrinters.h"
#include "State/Workspace.h"
#include "TempHome.h"
#include "TestFiles.h"

#include <QDir>

#include <gtest/gtest.h>

TEST(WritingStyle, TrimmedTextOrNone)
{
    TempHome home;
    const QString file = Workspace::root() + QStringLiteral("/writing-style.md");
    EXPECT_EQ(WritingStyle::load(), std::nullopt);

    writeFile(file, " \n\t\n");
    EXPECT_EQ(WritingStyle::load(), std::nullopt);

    writeFile(file, "\n  Short sentences.\nNo jargon.  \n\n");
    EXPECT_EQ(WritingStyle::load(), QStringLiteral("Short sentences.\nNo jargon."));

    // A folder in its place cannot be read.
    QFile::remove(file);
    ASSERT_TRUE(QDir().mkpath(file));
    EXPECT_EQ(WritingStyle::load(), std::nullopt);
}
