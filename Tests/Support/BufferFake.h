#pragma once

#include "HttpsTestServer.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWaitCondition>

#include <optional>

// An in-memory Buffer behind HttpsTestServer: organizations, channels with
// posting schedules, and posts with statuses, read page by page and changed
// by createPost, editPost and deletePost. Every request is checked as Buffer
// would be spoken to by this application (POST to "/", the bearer key,
// "Content-Type: application/json", one of the known documents byte for
// byte, variables of the right shape); anything else fails the running test
// and is answered 400. A request with another key is answered 401.
class BufferFake
{
public:
    // `lookup` is the posts query of one channel's queue with each post's
    // text, read by a writer whose answer was lost.
    enum class Operation { account, channels, organizations, posts, channel, create, edit, remove, lookup };

    struct Channel
    {
        QString id{};
        QString service = QStringLiteral("instagram");
        QString name{};
        QString organizationId = QStringLiteral("org-1");
        bool isDisconnected = false;
        QString timezone = QStringLiteral("Europe/Berlin");
        QJsonValue postingSchedule = QJsonValue(QJsonValue::Undefined); // left out when undefined
    };

    struct Post
    {
        QString id{};
        QString channelId{};
        QString status = QStringLiteral("draft");
        QString dueAt{};     // as Buffer writes it; null when empty
        QJsonObject input{}; // the last create or edit input that touched it; its "text" is the post's
    };

    // On `port` of 127.0.0.1 (any free one when 0; see HttpsTestServer).
    explicit BufferFake(QString key = QStringLiteral("buffer-key-7f3a"), quint16 port = 0);
    // A held answer goes out, so the server can end.
    ~BufferFake() { release(); }

    HttpsTestServer &server() { return m_server; }
    QUrl endpoint() const { return m_server.url(QStringLiteral("/")); }
    QString key() const { return m_key; }

    void setOrganizations(const QStringList &ids);
    void addChannel(const Channel &channel);
    void addPost(const Post &post);
    QList<Post> posts() const;
    std::optional<Post> post(const QString &id) const;

    // After `skip` requests of `operation` answered as usual, the next `times`
    // (checked as usual) get `reply` in place of the fake's own answer.
    void script(Operation operation, const HttpsTestServer::Reply &reply, int times = 1, int skip = 0);
    // The next `times` requests of `operation` are carried out as usual but
    // answered with `reply`: a change Buffer made whose answer went astray.
    void answerAfterApplying(Operation operation, const HttpsTestServer::Reply &reply, int times = 1);
    // The next `times` mutations of `operation` are refused with Buffer's
    // mutation error carrying `message`.
    void refuse(Operation operation, const QString &message, int times = 1);
    // Ids for the next posts created, in order, in place of "post-<n>".
    void setNextPostIDs(const QStringList &ids);
    // The next create is carried out, and its answer then held until
    // `release`: Buffer's answer on its way while the writer is stopped.
    void holdNextCreate();
    bool holding() const;
    void release();

    int count(Operation operation) const;
    // The variables of every request of `operation`, in order.
    QList<QJsonObject> variables(Operation operation) const;
    int requestCount() const;

    // The documents this application sends, exactly.
    static QString document(Operation operation);

private:
    HttpsTestServer::Reply handle(const HttpsTestServer::Request &request);
    HttpsTestServer::Reply answer(Operation operation, const QJsonObject &variables);
    // Records a fault of the client; false so callers can return at once.
    bool expect(bool condition, const QString &what, QStringList &faults) const;
    QStringList checkVariables(Operation operation, const QJsonValue &variables) const;

    mutable QMutex m_mutex;
    QWaitCondition m_released;
    bool m_holdCreate = false;
    bool m_holding = false;
    QString m_key;
    QStringList m_organizations{QStringLiteral("org-1")};
    QList<Channel> m_channels;
    QList<Post> m_posts;
    int m_nextPost = 1;
    struct Scripted
    {
        HttpsTestServer::Reply reply;
        bool apply = false; // carry the request out first
    };
    QMap<Operation, QList<std::optional<Scripted>>> m_scripts; // none: answer as usual
    QStringList m_nextIDs;
    QMap<Operation, QList<QJsonObject>> m_variables;
    HttpsTestServer m_server;
};
