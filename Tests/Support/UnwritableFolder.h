#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <sys/types.h>

// Makes a folder that exists one that this thread may read but not change,
// as a preferences folder that a start with sudo left root's, for the
// holder's life (or until `giveBack`). As root, whom no mode stops, the
// folder and what it holds go to the user nobody, their modes kept, and this
// thread sets aside the capabilities that let root past modes and owners
// (other threads keep theirs; a program started from it regains them unless
// it is started without them, `setpriv --bounding-set=-dac_override,…`). As
// anyone else the folder's mode becomes 0555.
class UnwritableFolder
{
public:
    explicit UnwritableFolder(const QString &folder);
    ~UnwritableFolder();
    UnwritableFolder(const UnwritableFolder &) = delete;
    UnwritableFolder &operator=(const UnwritableFolder &) = delete;

    // Why it couldn't be made so here; nothing when it is.
    std::optional<QString> unavailable() const { return m_unavailable; }

    // The folder as it was, as a user who mends it by hand makes it.
    void giveBack();

    // The capabilities a program is started without (setpriv's names).
    static QString setAside();

private:
    struct Owned
    {
        QString path;
        uid_t owner;
        gid_t group;
        mode_t mode;
    };
    QList<Owned> m_before;
    bool m_capabilitiesSetAside = false;
    bool m_given = false;
    std::optional<QString> m_unavailable;
};
