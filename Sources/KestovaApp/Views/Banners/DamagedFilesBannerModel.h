#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class ReviewStore;

// The window's banner for files of ours that exist but can't be read: each
// one named, with what waits until it reads again, so that no view seems to
// have lost what the file holds. Fed by the review store's reloads (the
// scheduler's files) and by every read of a recording's posts.json; a
// posts file listed here is read again now and then, so fixing it by hand
// clears its row. The program's preferences, when they couldn't be read at
// start, are listed until they read again (looked at as often): from then
// on every setting is read from them and every change saved. Main thread.
class DamagedFilesBannerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the program's one banner, from App")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QVariantList files READ files NOTIFY changed) // [{sentence, heldBack, path}]

public:
    static constexpr int recheckMilliseconds = 5000;

    struct File
    {
        QString sentence; // "<name> can't be read; fix or remove it."
        QString heldBack; // what waits for it
        QString path;     // where it is
        bool operator==(const File &) const = default;
    };

    // `unreadablePreferences`: the preferences file, when it couldn't be read.
    DamagedFilesBannerModel(ReviewStore *review, QString workspace, QString unreadablePreferences = {},
                            QObject *parent = nullptr);

    // The preferences first, then the scheduler's files (reels.json, settings.json, channels.json,
    // autoschedule.json), the custom looks ("templates/custom-<n>.json"),
    // then the posts files by recording.
    QList<File> entries() const;
    bool shown() const { return !entries().isEmpty(); }
    QString title() const;
    QVariantList files() const;

    // What waits while a file of that name can't be read.
    static QString heldBack(const QString &fileName);

Q_SIGNALS:
    void changed();

private:
    void postsRead(const QString &stem, bool readable);
    // The recheck runs while a file listed is looked at again.
    void watch();
    void recheck();

    QPointer<ReviewStore> m_review;
    QString m_workspace;
    QString m_unreadablePreferences; // while they can't be read
    QStringList m_unreadablePosts;   // stems, sorted
    QTimer m_recheck;
};
