#include "Transcription/TranscriptLine.h"

#include "QtPrinters.h"
#include "TempHome.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

TEST(TranscriptLine, ParsesTheLinesItAccepts)
{
    const QString text = QStringLiteral("[00:01:05.250|65.25]   Hello  \n"       // 0
                                        "no bracket\n"                           // 1
                                        "[00:00:01|abc] not a number\n"          // 2
                                        "[00:00:01|1 ] blank after the number\n" // 3
                                        "[00:00:02|2]   \t \n"                   // 4
                                        "\n"                                     // 5
                                        "[12|] empty second field\n"             // 6
                                        "[|12] dropped bar leaves no field\n"    // 7
                                        "[] nothing\n"                           // 8
                                        "[|12|5] leading bar dropped\n"          // 9
                                        "[a|b|c] second field not a number\n"    // 10
                                        "[01:00.5.9|-1.5e1] a | b ] c\r\n"       // 11
                                        "[x|.5]\u00a0nbsp\u2003\n"               // 12
                                        "[x|1]\u2028\n"                          // 13
                                        "no close [1|2] here\n"                  // 14
                                        "[noclose|1 text");                      // 15
    const QList<TranscriptLine> lines = TranscriptLine::parse(text);
    const QList<TranscriptLine> expected = {
        {0, 65.25, QStringLiteral("00:01:05"), QStringLiteral("Hello")},
        {9, 5, QStringLiteral("12"), QStringLiteral("leading bar dropped")},
        {11, -15, QStringLiteral("01:00"), QStringLiteral("a | b ] c\r")},
        {12, 0.5, QStringLiteral("x"), QStringLiteral("nbsp")},
        {13, 1, QStringLiteral("x"), QStringLiteral("\u2028")},
    };
    EXPECT_EQ(lines, expected);
}

TEST(TranscriptLine, LoadsAFileOrNothing)
{
    TempHome home;
    const QString path = home.path(QStringLiteral("call_ts.txt"));
    EXPECT_TRUE(TranscriptLine::load(path).isEmpty());

    writeFile(path, "[00:00:00.000|0.00] Hi \xC3\xA9t\xC3\xA9\n");
    EXPECT_EQ(TranscriptLine::load(path),
              (QList<TranscriptLine>{{0, 0, QStringLiteral("00:00:00"), QStringLiteral("Hi été")}}));

    writeFile(path, "[00:00:00.000|0.00] bad \xFF byte\n");
    EXPECT_TRUE(TranscriptLine::load(path).isEmpty());
}

} // namespace
