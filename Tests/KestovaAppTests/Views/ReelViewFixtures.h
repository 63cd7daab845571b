#pragma once

// What the tests of the reel review views share: the source tree's
// resource bundle (for the built-in templates) and a shortlist on disk.

#include "Clips/Shortlist.h"
#include "State/Workspace.h"
#include "TestFiles.h"

#include <QFileInfo>

namespace ReelViewFixtures {

inline QString sourceBundle()
{
    return QFileInfo(QString::fromUtf8(KESTOVA_WORKSPACE_TEMPLATE)).absolutePath();
}

inline QString jobPath(const QString &stem, const QString &file)
{
    return Workspace::root() + QStringLiteral("/jobs/") + stem + u'/' + file;
}

// Writes jobs/<stem>/shortlist.json and reads it back as the pane would.
inline Shortlist writeShortlist(const QString &stem, const QByteArray &json)
{
    writeFile(jobPath(stem, QStringLiteral("shortlist.json")), json);
    const std::optional<Shortlist> shortlist = Shortlist::load(stem, Workspace::root());
    EXPECT_TRUE(shortlist.has_value());
    return shortlist.value_or(Shortlist());
}

} // namespace ReelViewFixtures
