#include "ReelFile.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ReelFile, ReelIdAndTitle)
{
    const std::pair<const char *, const char *> ids[] = {
        {"/o/s/07_big-idea.mp4", "07"}, {"/o/s/clip.mp4", "clip"}, {"/o/s/_x_y.mp4", "x"}, {"/o/s/.mp4", ""}};
    for (const auto &[path, id] : ids)
        EXPECT_EQ(ReelFile::reelID(QString::fromUtf8(path)), QString::fromUtf8(id)) << path;
    EXPECT_EQ(ReelFile::title(u"/o/s/07_big-idea.mp4"_s), u"07 · Big idea"_s);
    EXPECT_EQ(ReelFile::title(u"/o/s/abcd_x.mp4"_s), u"abcd_x"_s);
}
