#include "Rendering/TemplateLibrary.h"

#include "LookCases.h"
#include "QtPrinters.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "Views/Review/ProposedReelRules.h"

#include <QDir>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

QStringList ids(const QList<VideoTemplate> &templates)
{
    QStringList result;
    for (const VideoTemplate &t : templates)
        result.append(t.id);
    return result;
}

QStringList list(std::initializer_list<const char *> values)
{
    QStringList result;
    for (const char *value : values)
        result.append(QString::fromUtf8(value));
    return result;
}

class TemplateLibraryTest : public testing::Test
{
protected:
    TemplateLibraryTest() { EXPECT_TRUE(QDir().mkpath(Workspace::root())); }

    QString editingPath() const { return Workspace::root() + QStringLiteral("/editing.json"); }
    QString customPath(const QString &id) const
    {
        return Workspace::root() + QStringLiteral("/templates/") + id + QStringLiteral(".json");
    }
    QJsonObject editing() const { return QJsonDocument::fromJson(readFile(editingPath())).object(); }
    QStringList storedPool() const
    {
        QStringList pool;
        for (const QJsonValue &id : editing().value(QStringLiteral("pool")).toArray())
            pool.append(id.toString());
        return pool;
    }

    void writeCustom(const QString &id, const QJsonObject &object)
    {
        writeFile(customPath(id), QJsonDocument(object).toJson());
    }

    TempHome home;
};

TEST_F(TemplateLibraryTest, NewWorkspaceHasTheBuiltInsAndWritesTheDefaultPool)
{
    TemplateLibrary library(sourceBundle());
    EXPECT_EQ(ids(library.templates()), TemplateLibrary::builtinOrder());
    for (const VideoTemplate &t : library.templates())
        EXPECT_TRUE(t.builtin) << t.id.toStdString();
    EXPECT_EQ(library.pool(), TemplateLibrary::defaultPool());
    EXPECT_EQ(storedPool(), TemplateLibrary::defaultPool());
    EXPECT_TRUE(library.error().isEmpty());
}

TEST_F(TemplateLibraryTest, StoredPools)
{
    struct Case
    {
        const char *editing;
        QStringList pool;
        bool written;
    };
    const Case cases[] = {
        {R"({"pool":["ink","teal","nope"]})", list({"boxed", "lowerthird"}), true},
        {R"({"pool":["boxed","lowerthird"]})", list({"boxed", "lowerthird"}), false},
        {R"({"pool":[],"look":"dim"})", TemplateLibrary::defaultPool(), true},
        {R"({"look":"dim"})", list({"cinematic", "boxed", "editorial"}), true},
        {R"({"look":"teal"})", list({"lowerthird", "boxed", "editorial", "cinematic"}), true},
        {R"({"look":"boxed"})", TemplateLibrary::defaultPool(), true},
        {R"({"pool":"boxed","look":"dim"})", list({"cinematic", "boxed", "editorial"}), true},
        {R"({"pool":["boxed",1],"look":"beige"})", list({"editorial", "boxed", "cinematic"}), true},
        {R"({"pool":["ink","classic"]})", list({"boxed", "boxed"}), true},
        {R"({"pool":["nope"],"look":"dim"})", TemplateLibrary::defaultPool(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.editing);
        writeFile(editingPath(), c.editing);
        TemplateLibrary library(sourceBundle());
        EXPECT_EQ(library.pool(), c.pool);
        if (c.written) {
            EXPECT_EQ(storedPool(), c.pool);
            // Only "pool" is the library's: the other keys stay.
            QJsonObject expected = QJsonDocument::fromJson(c.editing).object();
            expected.insert(QStringLiteral("pool"), QJsonArray::fromStringList(c.pool));
            EXPECT_EQ(editing(), expected);
        } else {
            EXPECT_EQ(readFile(editingPath()), QByteArray(c.editing));
        }
    }
}

TEST_F(TemplateLibraryTest, ADamagedEditingFileIsLeftAloneWhenLoading)
{
    for (const char *damaged : {"{\"look\": \"dim\", ", "[\"boxed\"]", "\"pool\""}) {
        SCOPED_TRACE(damaged);
        writeFile(editingPath(), damaged);
        TemplateLibrary library(sourceBundle());
        EXPECT_EQ(library.pool(), TemplateLibrary::defaultPool());
        EXPECT_EQ(readFile(editingPath()), QByteArray(damaged));
        EXPECT_TRUE(library.error().isEmpty());
        // The user's own switch still saves the pool.
        EXPECT_EQ(library.toggle(QStringLiteral("mono")), TemplateLibrary::ToggleResult::Ok);
        EXPECT_EQ(storedPool(), list({"boxed", "editorial", "cinematic", "mono"}));
    }
}

// A library without its bundle knows no looks: loading it (say, a screen
// made before its model is given) must not empty the user's pool.
TEST_F(TemplateLibraryTest, ALibraryWithoutLooksLeavesThePoolAlone)
{
    const QByteArray stored = R"({"pool":["mono","pop"]})";
    writeFile(editingPath(), stored);
    TemplateLibrary library(std::nullopt);
    EXPECT_TRUE(library.templates().isEmpty());
    EXPECT_EQ(readFile(editingPath()), stored);
}

TEST_F(TemplateLibraryTest, Toggle)
{
    writeFile(editingPath(), R"({"pool":["ink","classic"]})");
    TemplateLibrary library(sourceBundle());
    const QByteArray before = readFile(editingPath());
    EXPECT_EQ(library.toggle(QStringLiteral("boxed")), TemplateLibrary::ToggleResult::LastActive);
    EXPECT_EQ(library.pool(), list({"boxed", "boxed"}));
    EXPECT_EQ(readFile(editingPath()), before);

    EXPECT_EQ(library.toggle(QStringLiteral("quote")), TemplateLibrary::ToggleResult::Ok);
    EXPECT_EQ(library.pool(), list({"boxed", "boxed", "quote"}));
    EXPECT_EQ(library.toggle(QStringLiteral("boxed")), TemplateLibrary::ToggleResult::Ok);
    EXPECT_EQ(library.pool(), list({"quote"}));
    EXPECT_EQ(storedPool(), list({"quote"}));

    library.resetPool();
    EXPECT_EQ(library.pool(), TemplateLibrary::defaultPool());
    EXPECT_EQ(storedPool(), TemplateLibrary::defaultPool());
}

TEST_F(TemplateLibraryTest, PoolWriteFailureIsShown)
{
    ASSERT_TRUE(QDir().mkpath(editingPath()));
    TemplateLibrary library(sourceBundle());
    EXPECT_TRUE(library.error().isEmpty());
    EXPECT_EQ(library.toggle(QStringLiteral("mono")), TemplateLibrary::ToggleResult::Ok);
    EXPECT_TRUE(library.error().startsWith(QStringLiteral("Couldn't save the template selection: ")))
        << library.error().toStdString();
    EXPECT_EQ(library.pool(), list({"boxed", "editorial", "cinematic", "mono"}));
}

TEST_F(TemplateLibraryTest, CustomTemplatesLoadByFileNameAndSortByName)
{
    writeCustom(QStringLiteral("custom-1"), {{QStringLiteral("id"), QStringLiteral("boxed")},
                                             {QStringLiteral("name"), QStringLiteral("look 10")},
                                             {QStringLiteral("builtin"), true}});
    writeCustom(QStringLiteral("custom-2"), {{QStringLiteral("name"), QStringLiteral("Look 2")}});
    writeCustom(QStringLiteral("custom-3"), {{QStringLiteral("name"), QStringLiteral("A first")}});
    writeFile(Workspace::root() + QStringLiteral("/templates/custom-4.JSON"), "{}");
    writeFile(Workspace::root() + QStringLiteral("/templates/other.json"), "{}");
    writeFile(customPath(QStringLiteral("custom-5")), "[not a template]");

    TemplateLibrary library(sourceBundle());
    const QStringList all = ids(library.templates());
    EXPECT_EQ(all.mid(TemplateLibrary::builtinOrder().size()), list({"custom-3", "custom-2", "custom-1"}));
    const VideoTemplate &renamed = library.templates().last();
    EXPECT_EQ(renamed.id, QStringLiteral("custom-1"));
    EXPECT_FALSE(renamed.builtin);
}

TEST_F(TemplateLibraryTest, BuiltInsAreBuiltInWhateverTheirFileSays)
{
    QTemporaryDir bundle;
    const QString folder = bundle.path() + QStringLiteral("/workspace-template/pipeline/templates/");
    writeFile(folder + QStringLiteral("editorial.json"), R"({"id":"other","builtin":false,"name":"Editorial"})");
    writeFile(folder + QStringLiteral("boxed.json"), "not json");
    TemplateLibrary library(bundle.path());
    ASSERT_EQ(ids(library.templates()), list({"editorial"}));
    EXPECT_TRUE(library.templates().first().builtin);
    EXPECT_EQ(library.pool(), list({"editorial"}));

    TemplateLibrary none(std::nullopt);
    EXPECT_TRUE(none.templates().isEmpty());
    EXPECT_TRUE(none.pool().isEmpty());
}

TEST_F(TemplateLibraryTest, MakeCustomTakesTheFirstFreeNumber)
{
    writeCustom(QStringLiteral("custom-1"), {{QStringLiteral("name"), QStringLiteral("One")}});
    writeCustom(QStringLiteral("custom-3"), {{QStringLiteral("name"), QStringLiteral("Three (mine)")}});
    TemplateLibrary library(sourceBundle());

    const auto copy = library.makeCustom(QStringLiteral("quote"));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->id, QStringLiteral("custom-2"));
    EXPECT_EQ(copy->name, QStringLiteral("Quote (mine)"));
    EXPECT_FALSE(copy->builtin);
    EXPECT_EQ(copy->hook, library.templates().at(16).hook);
    EXPECT_FALSE(QFileInfo::exists(customPath(QStringLiteral("custom-2"))));

    EXPECT_EQ(library.makeCustom(QStringLiteral("custom-3"))->name, QStringLiteral("Three (mine) (mine)"));
    EXPECT_FALSE(library.makeCustom(QStringLiteral("nope")));
}

TEST_F(TemplateLibraryTest, SaveWritesAClampedSortedFileAndReloads)
{
    TemplateLibrary library(sourceBundle());
    VideoTemplate t = *library.makeCustom(QStringLiteral("boxed"));
    t.hook.radius = 500;
    library.save(t);
    EXPECT_TRUE(library.error().isEmpty());
    ASSERT_EQ(library.templates().size(), 19);
    EXPECT_EQ(library.templates().last().id, QStringLiteral("custom-1"));
    EXPECT_EQ(library.templates().last().hook.radius, 60);

    const QByteArray bytes = readFile(customPath(QStringLiteral("custom-1")));
    EXPECT_TRUE(bytes.startsWith("{\n  \"builtin\" : false,\n  \"captions\" : {\n    \"align\" : \"center\","))
        << bytes.toStdString();
    EXPECT_LT(bytes.indexOf("\"hook\""), bytes.indexOf("\"id\""));
}

TEST_F(TemplateLibraryTest, SaveOfABuiltInDoesNothing)
{
    TemplateLibrary library(sourceBundle());
    QSignalSpy reloaded(&library, &TemplateLibrary::templatesChanged);
    library.save(library.templates().first());
    EXPECT_EQ(reloaded.count(), 0);
    EXPECT_TRUE(library.error().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Workspace::root() + QStringLiteral("/templates")));
}

TEST_F(TemplateLibraryTest, SaveRefusesIdsThatAreNotCustomIds)
{
    TemplateLibrary library(sourceBundle());
    for (const char *id : {"../x", "custom-1/../../x", "custom-", "custom-1.json", "x", "custom-1 ", "custom-١"}) {
        SCOPED_TRACE(id);
        VideoTemplate t;
        t.id = QString::fromUtf8(id);
        library.save(t);
        EXPECT_EQ(library.error(), QStringLiteral("Couldn't save the template: the template id isn't valid."));
        EXPECT_EQ(library.templates().size(), 18);
    }
    EXPECT_FALSE(QFileInfo::exists(Workspace::root() + QStringLiteral("/x.json")));
    EXPECT_FALSE(QFileInfo::exists(Workspace::root() + QStringLiteral("/templates")));
}

TEST_F(TemplateLibraryTest, DeleteRepairsThePool)
{
    writeCustom(QStringLiteral("custom-1"), {{QStringLiteral("name"), QStringLiteral("Mine")}});
    writeFile(editingPath(), R"({"pool":["custom-1"]})");
    TemplateLibrary library(sourceBundle());
    ASSERT_EQ(library.pool(), list({"custom-1"}));

    library.remove(QStringLiteral("boxed")); // built-ins stay
    library.remove(QStringLiteral("custom-9"));
    EXPECT_EQ(library.templates().size(), 19);

    library.remove(QStringLiteral("custom-1"));
    EXPECT_FALSE(QFileInfo::exists(customPath(QStringLiteral("custom-1"))));
    EXPECT_EQ(library.templates().size(), 18);
    EXPECT_EQ(library.pool(), list({"boxed"}));
    EXPECT_EQ(storedPool(), list({"boxed"}));
    EXPECT_TRUE(library.error().isEmpty());
}

TEST_F(TemplateLibraryTest, AFailedDeleteChangesNothing)
{
    writeCustom(QStringLiteral("custom-1"), {{QStringLiteral("name"), QStringLiteral("Mine")}});
    writeFile(editingPath(), R"({"pool":["custom-1"]})");
    TemplateLibrary library(sourceBundle());
    // A folder with content where the file was cannot be removed as a file.
    ASSERT_TRUE(QFile::remove(customPath(QStringLiteral("custom-1"))));
    writeFile(customPath(QStringLiteral("custom-1")) + QStringLiteral("/inside"));
    QSignalSpy reloaded(&library, &TemplateLibrary::templatesChanged);

    library.remove(QStringLiteral("custom-1"));
    EXPECT_TRUE(library.error().startsWith(QStringLiteral("Couldn't delete the template: ")))
        << library.error().toStdString();
    EXPECT_EQ(reloaded.count(), 0);
    EXPECT_EQ(library.pool(), list({"custom-1"}));
    EXPECT_EQ(storedPool(), list({"custom-1"}));
}

TEST_F(TemplateLibraryTest, DeleteKeepsTheRestOfThePool)
{
    writeCustom(QStringLiteral("custom-1"), {{QStringLiteral("name"), QStringLiteral("Mine")}});
    writeFile(editingPath(), R"({"pool":["custom-1","mono","custom-1"]})");
    TemplateLibrary library(sourceBundle());
    library.remove(QStringLiteral("custom-1"));
    EXPECT_EQ(library.pool(), list({"mono"}));
    EXPECT_EQ(storedPool(), list({"mono"}));
}

TEST_F(TemplateLibraryTest, ALookWhoseFileDoesNotReadKeepsItsPlaceAndIsPassedOverUntilItReads)
{
    writeCustom(QStringLiteral("custom-1"), {{QStringLiteral("name"), QStringLiteral("Mine")}});
    const QByteArray mended = QJsonDocument(QJsonObject{{QStringLiteral("name"), QStringLiteral("Bold")}}).toJson();
    writeFile(customPath(QStringLiteral("custom-2")), mended.left(mended.size() / 2));
    writeFile(editingPath(), R"({"pool":["custom-2","custom-1","boxed"],"look":"kept"})");
    const QByteArray before = readFile(editingPath());

    TemplateLibrary library(sourceBundle());
    EXPECT_EQ(library.unreadable(), list({"custom-2"}));
    EXPECT_FALSE(ids(library.templates()).contains(QStringLiteral("custom-2")));
    EXPECT_EQ(library.pool(), list({"custom-2", "custom-1", "boxed"}));
    EXPECT_EQ(readFile(editingPath()), before) << "the pool is not written without it";
    const QStringList loaded = ids(library.templates());
    const QSet<QString> known(loaded.cbegin(), loaded.cend());
    EXPECT_EQ(ProposedReelRules::templatePick(std::nullopt, QStringLiteral("custom-2"), library.pool(), known),
              QStringLiteral("custom-1"));
    EXPECT_EQ(library.makeCustom(QStringLiteral("boxed"))->id, QStringLiteral("custom-3"));

    // A switch keeps it too; it doesn't count as a look that stays on.
    EXPECT_EQ(library.toggle(QStringLiteral("custom-1")), TemplateLibrary::ToggleResult::Ok);
    EXPECT_EQ(library.toggle(QStringLiteral("boxed")), TemplateLibrary::ToggleResult::LastActive);
    EXPECT_EQ(storedPool(), list({"custom-2", "boxed"}));

    writeFile(customPath(QStringLiteral("custom-2")), mended);
    library.load();
    EXPECT_TRUE(library.unreadable().isEmpty());
    EXPECT_EQ(library.pool(), list({"custom-2", "boxed"}));
    const QStringList now = ids(library.templates());
    EXPECT_EQ(ProposedReelRules::templatePick(std::nullopt, QStringLiteral("custom-2"), library.pool(),
                                              QSet<QString>(now.cbegin(), now.cend())),
              QStringLiteral("custom-2"));
}

} // namespace
