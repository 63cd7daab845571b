#pragma once

#include "Views/Shared/PostCardRules.h"

#include "SocialPost.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class AutoPostImages;
class PostActions;
class ReviewStore;

// The view model of one post card: the post as last loaded, the editor's
// text (kept while the card lives, also scrolled away), and everything the
// card shows, derived afresh from the review store's ledger, channels.json,
// settings.json and the picture on disk whenever one of them may have
// changed. Its actions go to the app-wide PostActions. Main thread.
class PostCardModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the posts list")

    Q_PROPERTY(QString postId READ postId NOTIFY updated)
    Q_PROPERTY(QString kindLabel READ kindLabel NOTIFY updated)
    Q_PROPERTY(QString headerLine READ headerLine NOTIFY updated)
    Q_PROPERTY(QString sourceClip READ sourceClip NOTIFY updated)
    Q_PROPERTY(QString hook READ hook NOTIFY updated)
    Q_PROPERTY(QString body READ body NOTIFY updated)
    Q_PROPERTY(QString cta READ cta NOTIFY updated)
    Q_PROPERTY(bool approved READ approved NOTIFY updated)
    Q_PROPERTY(bool rejected READ rejected NOTIFY updated)
    Q_PROPERTY(QString pillText READ pillText NOTIFY updated)
    Q_PROPERTY(QString channelNote READ channelNote NOTIFY updated)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY updated)
    Q_PROPERTY(QString errorText READ errorText NOTIFY updated)
    Q_PROPERTY(QString ledgerError READ ledgerError NOTIFY updated)
    Q_PROPERTY(QString busy READ busy NOTIFY updated)
    Q_PROPERTY(bool approveShown READ approveShown NOTIFY updated)
    Q_PROPERTY(bool approveEnabled READ approveEnabled NOTIFY updated)
    Q_PROPERTY(bool undoShown READ undoShown NOTIFY updated)
    Q_PROPERTY(bool undoEnabled READ undoEnabled NOTIFY updated)
    Q_PROPERTY(bool editEnabled READ editEnabled NOTIFY updated)
    Q_PROPERTY(QString rewriteLabel READ rewriteLabel NOTIFY updated)
    Q_PROPERTY(bool rewriteEnabled READ rewriteEnabled NOTIFY updated)
    Q_PROPERTY(bool imageEnabled READ imageEnabled NOTIFY updated)
    Q_PROPERTY(bool rejectShown READ rejectShown NOTIFY updated)
    Q_PROPERTY(bool rejectEnabled READ rejectEnabled NOTIFY updated)
    Q_PROPERTY(QVariantList imageMenu READ imageMenu NOTIFY updated)
    Q_PROPERTY(bool removeImageEnabled READ removeImageEnabled NOTIFY updated)
    Q_PROPERTY(QUrl thumbnail READ thumbnail NOTIFY updated)
    Q_PROPERTY(bool spinner READ spinner NOTIFY updated)

    Q_PROPERTY(bool editing READ editing NOTIFY fieldsChanged)
    Q_PROPERTY(QString hookField READ hookField WRITE setHookField NOTIFY fieldsChanged)
    Q_PROPERTY(QString bodyField READ bodyField WRITE setBodyField NOTIFY fieldsChanged)
    Q_PROPERTY(QString ctaField READ ctaField WRITE setCtaField NOTIFY fieldsChanged)
    Q_PROPERTY(QString xField READ xField WRITE setXField NOTIFY fieldsChanged)
    Q_PROPERTY(QVariantList counters READ counters NOTIFY fieldsChanged)

public:
    struct Services
    {
        PostActions *actions = nullptr;       // required
        ReviewStore *review = nullptr;        // the ledger; reels.json read afresh when null
        AutoPostImages *autoImages = nullptr; // the pending pictures; none when null
    };

    PostCardModel(const Services &services, const QString &stem, const SocialPost &post, bool audioOnly,
                  QObject *parent = nullptr);

    // The post as the owner loaded it again.
    void setPost(const SocialPost &post);
    void setAudioOnly(bool audioOnly);
    const SocialPost &post() const { return m_post; }
    const QString &stem() const { return m_stem; }
    QString key() const { return m_key; }

    QString postId() const { return m_post.id; }
    QString kindLabel() const { return m_kindLabel; }
    QString headerLine() const { return PostCardRules::headerLine(m_post); }
    QString sourceClip() const { return m_post.sourceClipId.value_or(QString()); }
    QString hook() const { return m_post.hook; }
    QString body() const { return m_post.body; }
    QString cta() const { return m_post.cta.value_or(QString()); }
    bool approved() const { return m_post.status == SocialPost::Status::Approved; }
    bool rejected() const { return m_post.status == SocialPost::Status::Rejected; }
    QString pillText() const { return m_pill; }
    QString channelNote() const { return m_channels.note; }
    QVariantList chips() const;
    QString errorText() const { return m_error; }
    QString ledgerError() const { return m_ledgerError; }
    QString busy() const { return m_busy; }
    bool approveShown() const { return m_enabling.approveShown; }
    bool approveEnabled() const { return m_enabling.approveEnabled; }
    bool undoShown() const { return m_enabling.undoShown; }
    bool undoEnabled() const { return m_enabling.undoEnabled; }
    bool editEnabled() const { return m_enabling.editEnabled; }
    QString rewriteLabel() const { return m_enabling.rewriteLabel; }
    bool rewriteEnabled() const { return m_enabling.rewriteEnabled; }
    bool imageEnabled() const { return m_enabling.imageEnabled; }
    bool rejectShown() const { return m_enabling.rejectShown; }
    bool rejectEnabled() const { return m_enabling.rejectEnabled; }
    QVariantList imageMenu() const;
    bool removeImageEnabled() const { return m_post.hasImage(); }
    QUrl thumbnail() const { return m_thumbnail; }
    bool spinner() const { return m_spinner; }

    bool editing() const { return m_editing; }
    QString hookField() const { return m_fields.hook; }
    QString bodyField() const { return m_fields.body; }
    QString ctaField() const { return m_fields.cta; }
    QString xField() const { return m_fields.xText; }
    void setHookField(const QString &text);
    void setBodyField(const QString &text);
    void setCtaField(const QString &text);
    void setXField(const QString &text);
    QVariantList counters() const;
    // The post as the editor would save it (the post itself when not editing).
    SocialPost draft() const;

    Q_INVOKABLE void startEdit();
    Q_INVOKABLE void cancelEdit();
    Q_INVOKABLE void save();
    Q_INVOKABLE void approve();
    Q_INVOKABLE void undo();
    Q_INVOKABLE void reject();
    Q_INVOKABLE void toggle(const QString &channel);
    Q_INVOKABLE void rewrite(const QString &mode);
    Q_INVOKABLE void render(const QString &templateName);
    Q_INVOKABLE void removeImage();

    // Derives every shown value again.
    void refresh();

Q_SIGNALS:
    void updated();
    void fieldsChanged();

private:
    void setField(QString PostCardRules::Fields::*field, const QString &text);

    PostActions *m_actions;
    QPointer<ReviewStore> m_review;
    QPointer<AutoPostImages> m_autoImages;
    QString m_stem;
    QString m_key;
    SocialPost m_post;
    bool m_audioOnly = false;

    bool m_editing = false;
    PostCardRules::Fields m_fields;

    QString m_kindLabel;
    QString m_pill;
    PostCardRules::ChannelRow m_channels;
    PostCardRules::Enabling m_enabling;
    QList<PostCardRules::MenuItem> m_menu;
    QString m_error;
    QString m_ledgerError;
    QString m_busy;
    QUrl m_thumbnail;
    bool m_spinner = false;
};
