#pragma once

#include "Views/Review/PostCardModel.h"

#include "ContentIdeas.h"
#include "SocialPost.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

// The posts section of one recording's detail pane: its posts from
// jobs/<stem>/posts.json grouped into content ideas, as rows of idea
// headings and post cards. It owns one PostCardModel per post id while it
// lives, so a card scrolled away keeps its editor text. The pane gives it
// the recording's reels and the clip ids still proposed (posts of those
// show under the proposed reel, through `card`). Main thread.
class PostsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the recording detail pane")
    Q_PROPERTY(QString stem READ stem CONSTANT)
    Q_PROPERTY(bool audioOnly READ audioOnly WRITE setAudioOnly NOTIFY audioOnlyChanged)
    Q_PROPERTY(int postCount READ postCount NOTIFY postsChanged)

public:
    enum Role { KindRole = Qt::UserRole + 1, TitleRole, ReelRole, PostsRole, SummaryRole, PostIdRole, CardRole };

    PostsModel(const PostCardModel::Services &services, const QString &workspace, const QString &stem, bool audioOnly,
               QObject *parent = nullptr);
    ~PostsModel() override;

    QString stem() const { return m_stem; }
    bool audioOnly() const { return m_audioOnly; }
    void setAudioOnly(bool audioOnly);
    void setReels(const QList<ContentIdeas::Reel> &reels);
    void setPendingClips(const QStringList &clipIds);

    // Reads posts.json again (a missing or unreadable file: no posts).
    void reload();
    const QList<SocialPost> &posts() const { return m_posts; }
    int postCount() const { return int(m_posts.size()); }
    // Every post as a content idea member, for the pane's counts.
    QList<ContentIdeas::Post> contentPosts() const;

    // The card of a post of the file (the first of its id), made on first
    // use; null when there is no such post.
    Q_INVOKABLE PostCardModel *card(const QString &postId);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void audioOnlyChanged();
    void postsChanged();
    // A card changed its post: the pane reloads what depends on the posts.
    void changed();

private:
    struct Row
    {
        bool heading = false;
        QString title{}; // headings
        bool reel = false;
        int posts = 0;
        QString postId{}; // posts

        bool operator==(const Row &) const = default;
    };

    void rebuild();
    const SocialPost *find(const QString &postId) const;

    PostCardModel::Services m_services;
    QString m_workspace;
    QString m_stem;
    bool m_audioOnly = false;
    QList<ContentIdeas::Reel> m_reels;
    QStringList m_pendingClips;
    QList<SocialPost> m_posts;
    QList<Row> m_rows;
    QHash<QString, PostCardModel *> m_cards; // children of this model
};
