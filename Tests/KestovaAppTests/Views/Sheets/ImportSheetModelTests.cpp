#include "Views/Sheets/ImportSheetModel.h"

#include "Library/MediaFixtures.h"
#include "LocalPath.h"
#include "QtPrinters.h"
#include "TestFiles.h"
#include "WaitFor.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

class ImportSheetTest : public ::testing::Test
{
protected:
    QString source(const QString &name) const { return dir.filePath(QStringLiteral("sources/") + name); }
    QString folder() const { return dir.filePath(QStringLiteral("Videos/Kestova")); }
    QStringList media() const
    {
        return QDir(folder()).entryList({QStringLiteral("*.mp4"), QStringLiteral("*.wav")}, QDir::Files | QDir::Hidden,
                                        QDir::Name);
    }
    ImportSheetModel::Services services()
    {
        return {.recordingsDir = folder(),
                .now = [] { return QDateTime(QDate(2025, 3, 1), QTime(9, 15, 42)); },
                .refresh =
                    [this](std::function<void()> done) {
                        ++refreshes;
                        done();
                    },
                .select = [this](const QString &url) { selected = url; },
                .hooks = {}};
    }
    static QStringList names(const ImportSheetModel &model)
    {
        QStringList list;
        for (const QVariant &row : model.files())
            list.append(row.toMap().value(QStringLiteral("name")).toString());
        return list;
    }

    QTemporaryDir dir;
    int refreshes = 0;
    QString selected;
};

TEST_F(ImportSheetTest, OnlyImportableFilesAndTheConsentLetAddStart)
{
    ImportSheetModel model(services(),
                           {QStringLiteral("/x/a.mp4"), QStringLiteral("/x/b.mkv"), QStringLiteral("/x/C.WAV")});
    EXPECT_EQ(names(model), QStringList({QStringLiteral("a.mp4"), QStringLiteral("C.WAV")}));
    EXPECT_EQ(model.files().at(1).toMap().value(QStringLiteral("audio")), true);
    EXPECT_EQ(model.addTitle(), QStringLiteral("Add"));
    EXPECT_FALSE(model.addEnabled());
    model.setConsent(true);
    EXPECT_TRUE(model.addEnabled());

    // The file dialog's choice replaces the list, again only what may be imported.
    // The desktop's dialog hands over a name that is not UTF-8 byte for byte.
    model.choose({QUrl::fromLocalFile(QStringLiteral("/y/talk.MOV")), QUrl::fromLocalFile(QStringLiteral("/y/n.mkv")),
                  QUrl(QStringLiteral("https://host/z.mp4")), QUrl::fromEncoded("file:///y/caf%E9.m4a")});
    EXPECT_EQ(names(model), QStringList({QStringLiteral("talk.MOV"), QStringLiteral("caf\uFFFD.m4a")}));
    EXPECT_EQ(KVSupport::LocalPath::toNative(model.paths().at(1)), QByteArrayLiteral("/y/caf\xe9.m4a"));
    model.choose({});
    EXPECT_FALSE(model.addEnabled());
    EXPECT_EQ(
        ImportSheetModel::nameFilters(),
        QStringList{QStringLiteral("Video or audio (*.mp4 *.MP4 *.mov *.MOV *.m4a *.M4A *.mp3 *.MP3 *.wav *.WAV)")});
}

TEST_F(ImportSheetTest, AfterAFailureAddImportsOnlyTheRest)
{
    ASSERT_TRUE(MediaFixtures::video(source(QStringLiteral("a.mp4")), 160, 90, 1));
    ASSERT_TRUE(MediaFixtures::ffmpeg(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=1")},
        source(QStringLiteral("c.wav"))));
    ImportSheetModel model(services(), {source(QStringLiteral("a.mp4")), source(QStringLiteral("gone.mp4")),
                                        source(QStringLiteral("c.wav"))});
    QSignalSpy finished(&model, &ImportSheetModel::finished);
    model.setConsent(true);

    model.add();
    EXPECT_TRUE(model.busy());
    EXPECT_EQ(model.addTitle(), QStringLiteral("Adding…"));
    EXPECT_FALSE(model.addEnabled());
    ASSERT_TRUE(waitFor([&] { return !model.busy(); }));
    EXPECT_EQ(model.error(), QStringLiteral("Couldn't copy the file: No such file or directory"));
    EXPECT_EQ(names(model), QStringList({QStringLiteral("gone.mp4"), QStringLiteral("c.wav")}));
    EXPECT_EQ(media(), QStringList{QStringLiteral("2025-03-01_0915.mp4")});
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(model.addEnabled());

    ASSERT_TRUE(QFile::copy(source(QStringLiteral("a.mp4")), source(QStringLiteral("gone.mp4"))));
    model.add();
    EXPECT_EQ(model.error(), QString());
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
    EXPECT_FALSE(model.busy());
    EXPECT_TRUE(model.paths().isEmpty());
    EXPECT_EQ(media(), QStringList({QStringLiteral("2025-03-01_0915-2.mp4"), QStringLiteral("2025-03-01_0915-3.wav"),
                                    QStringLiteral("2025-03-01_0915.mp4")}));
    EXPECT_EQ(readFile(folder() + QStringLiteral("/2025-03-01_0915.mp4")), readFile(source(QStringLiteral("a.mp4"))));
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(selected, QDir(folder()).absoluteFilePath(QStringLiteral("2025-03-01_0915-3.wav")));
}

TEST_F(ImportSheetTest, ClosingTheSheetDoesNotStopTheAdding)
{
    ASSERT_TRUE(MediaFixtures::video(source(QStringLiteral("a.mp4")), 160, 90, 1));
    ASSERT_TRUE(MediaFixtures::audio(source(QStringLiteral("b.mp3")), 1));
    auto *model = new ImportSheetModel(services(), {source(QStringLiteral("a.mp4")), source(QStringLiteral("b.mp3"))});
    model->setConsent(true);
    model->add();
    delete model;
    ASSERT_TRUE(waitFor([&] { return !selected.isEmpty(); }));
    EXPECT_EQ(selected, QDir(folder()).absoluteFilePath(QStringLiteral("2025-03-01_0915-2.mp3")));
    EXPECT_TRUE(QFileInfo::exists(folder() + QStringLiteral("/2025-03-01_0915.mp4")));
}

} // namespace
