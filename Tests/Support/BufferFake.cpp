#include "BufferFake.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Operation = BufferFake::Operation;

HttpsTestServer::Reply json(int status, const QJsonObject &body)
{
    HttpsTestServer::Reply reply;
    reply.status = status;
    reply.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return reply;
}

QString resultField(Operation operation)
{
    switch (operation) {
    case Operation::create:
        return QStringLiteral("createPost");
    case Operation::edit:
        return QStringLiteral("editPost");
    case Operation::remove:
        return QStringLiteral("deletePost");
    default:
        return {};
    }
}

bool isStringArray(const QJsonValue &value)
{
    if (!value.isArray())
        return false;
    const QJsonArray array = value.toArray();
    return std::all_of(array.begin(), array.end(), [](const QJsonValue &v) { return v.isString(); });
}

bool onlyKeys(const QJsonObject &object, const QStringList &allowed)
{
    const QStringList keys = object.keys();
    return std::all_of(keys.begin(), keys.end(), [&](const QString &key) { return allowed.contains(key); });
}

bool isWholeSecondUtc(const QJsonValue &value)
{
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"));
    return value.isString() && form.match(value.toString()).hasMatch();
}

bool isAssetList(const QJsonValue &value, const QString &kind)
{
    const QJsonArray array = value.toArray();
    return value.isArray() && array.size() == 1 && array[0].toObject().keys() == QStringList{kind} &&
           array[0].toObject().value(kind).toObject().keys() == QStringList{QStringLiteral("url")} &&
           array[0].toObject().value(kind).toObject().value(u"url").isString();
}

bool isAssets(const QJsonValue &value)
{
    return isAssetList(value, QStringLiteral("video")) || isAssetList(value, QStringLiteral("image"));
}

QJsonObject postNode(const BufferFake::Post &post, bool withText = false)
{
    QJsonObject node{{QStringLiteral("id"), post.id},
                     {QStringLiteral("status"), post.status},
                     {QStringLiteral("channelId"), post.channelId}};
    node.insert(QStringLiteral("dueAt"), post.dueAt.isEmpty() ? QJsonValue() : QJsonValue(post.dueAt));
    if (withText)
        node.insert(QStringLiteral("text"), post.input.value(u"text"));
    return node;
}

} // namespace

BufferFake::BufferFake(QString key, quint16 port) : m_key(std::move(key)), m_server(port)
{
    m_server.setHandler([this](const HttpsTestServer::Request &request) { return handle(request); });
}

QString BufferFake::document(Operation operation)
{
    switch (operation) {
    case Operation::account:
        return QStringLiteral("{ account { timezone organizations { id } } }");
    case Operation::channels:
        return QStringLiteral("query($i: ChannelsInput!){ channels(input:$i){ id service name isDisconnected } }");
    case Operation::organizations:
        return QStringLiteral("{ account { organizations { id } } }");
    case Operation::posts:
        return QStringLiteral("query($input: PostsInput!, $first: Int, $after: String) { posts(input: $input, first: "
                              "$first, after: $after) { pageInfo { hasNextPage endCursor } edges { node { id status "
                              "dueAt channelId } } } }");
    case Operation::lookup:
        return QStringLiteral("query($input: PostsInput!, $first: Int, $after: String) { posts(input: $input, first: "
                              "$first, after: $after) { pageInfo { hasNextPage endCursor } edges { node { id status "
                              "dueAt channelId text } } } }");
    case Operation::channel:
        return QStringLiteral("query($input: ChannelInput!) { channel(input: $input) { id timezone postingSchedule { "
                              "day times paused } } }");
    case Operation::create:
        return QStringLiteral("mutation($input: CreatePostInput!) { createPost(input:$input) { ... on "
                              "PostActionSuccess { post { id status dueAt } } ... on MutationError { message } } }");
    case Operation::edit:
        return QStringLiteral("mutation($input: EditPostInput!) { editPost(input:$input) { ... on PostActionSuccess { "
                              "post { id status dueAt } } ... on MutationError { message } } }");
    case Operation::remove:
        return QStringLiteral("mutation($input: DeletePostInput!) { deletePost(input:$input) { ... on "
                              "DeletePostSuccess { __typename } ... on VoidMutationError { message } } }");
    }
    return {};
}

void BufferFake::setOrganizations(const QStringList &ids)
{
    QMutexLocker lock(&m_mutex);
    m_organizations = ids;
}

void BufferFake::addChannel(const Channel &channel)
{
    QMutexLocker lock(&m_mutex);
    m_channels.append(channel);
}

void BufferFake::addPost(const Post &post)
{
    QMutexLocker lock(&m_mutex);
    m_posts.append(post);
}

QList<BufferFake::Post> BufferFake::posts() const
{
    QMutexLocker lock(&m_mutex);
    return m_posts;
}

std::optional<BufferFake::Post> BufferFake::post(const QString &id) const
{
    QMutexLocker lock(&m_mutex);
    for (const Post &post : m_posts) {
        if (post.id == id)
            return post;
    }
    return std::nullopt;
}

void BufferFake::script(Operation operation, const HttpsTestServer::Reply &reply, int times, int skip)
{
    QMutexLocker lock(&m_mutex);
    QList<std::optional<Scripted>> &scripts = m_scripts[operation];
    // Skips count from the scripts already waiting.
    for (int i = 0; i < skip; ++i)
        scripts.append(std::nullopt);
    for (int i = 0; i < times; ++i)
        scripts.append(Scripted{reply, false});
}

void BufferFake::answerAfterApplying(Operation operation, const HttpsTestServer::Reply &reply, int times)
{
    QMutexLocker lock(&m_mutex);
    for (int i = 0; i < times; ++i)
        m_scripts[operation].append(Scripted{reply, true});
}

void BufferFake::setNextPostIDs(const QStringList &ids)
{
    QMutexLocker lock(&m_mutex);
    m_nextIDs = ids;
}

void BufferFake::refuse(Operation operation, const QString &message, int times)
{
    script(
        operation,
        json(200,
             QJsonObject{{QStringLiteral("data"),
                          QJsonObject{{resultField(operation), QJsonObject{{QStringLiteral("message"), message}}}}}}),
        times);
}

int BufferFake::count(Operation operation) const
{
    QMutexLocker lock(&m_mutex);
    return int(m_variables.value(operation).size());
}

QList<QJsonObject> BufferFake::variables(Operation operation) const
{
    QMutexLocker lock(&m_mutex);
    return m_variables.value(operation);
}

int BufferFake::requestCount() const
{
    return int(m_server.requests().size());
}

bool BufferFake::expect(bool condition, const QString &what, QStringList &faults) const
{
    if (!condition)
        faults.append(what);
    return condition;
}

QStringList BufferFake::checkVariables(Operation operation, const QJsonValue &value) const
{
    QStringList faults;
    const QJsonObject variables = value.toObject();
    const QJsonObject input = variables.value(u"input").toObject();
    switch (operation) {
    case Operation::account:
        expect(value.isUndefined(), QStringLiteral("the account query carries no variables"), faults);
        break;
    case Operation::organizations:
        expect(value.isObject() && variables.isEmpty(), QStringLiteral("empty variables object"), faults);
        break;
    case Operation::channels:
        expect(variables.keys() == QStringList{QStringLiteral("i")} &&
                   variables.value(u"i").toObject().keys() == QStringList{QStringLiteral("organizationId")} &&
                   variables.value(u"i").toObject().value(u"organizationId").isString(),
               QStringLiteral("channels variables {i: {organizationId}}"), faults);
        break;
    case Operation::posts: {
        const QJsonObject filter = input.value(u"filter").toObject();
        const QJsonArray status = filter.value(u"status").toArray();
        const bool sent = status == QJsonArray{QStringLiteral("sent")};
        const QJsonArray queue{QStringLiteral("draft"), QStringLiteral("scheduled"), QStringLiteral("sending"),
                               QStringLiteral("needs_approval"), QStringLiteral("error")};
        const QJsonArray sort{QJsonObject{{QStringLiteral("field"), QStringLiteral("dueAt")},
                                          {QStringLiteral("direction"), QStringLiteral("desc")}}};
        expect(onlyKeys(variables, {QStringLiteral("input"), QStringLiteral("first"), QStringLiteral("after")}) &&
                   (!variables.contains(u"after") || variables.value(u"after").isString()),
               QStringLiteral("posts variables input, first, after"), faults);
        expect(input.value(u"organizationId").isString() && isStringArray(filter.value(u"channelIds")) &&
                   filter.keys() == QStringList({QStringLiteral("channelIds"), QStringLiteral("status")}),
               QStringLiteral("posts input organizationId and filter"), faults);
        if (sent) {
            expect(variables.value(u"first").toInt() == 100 && input.value(u"sort").toArray() == sort &&
                       filter.value(u"channelIds").toArray().size() == 1 && input.size() == 3,
                   QStringLiteral("sent read: first 100, one channel, dueAt descending"), faults);
        } else {
            expect(status == queue && variables.value(u"first").toInt() == 50 && input.size() == 2,
                   QStringLiteral("queue read: the five statuses, first 50, no sort"), faults);
        }
        break;
    }
    case Operation::lookup: {
        const QJsonObject filter = input.value(u"filter").toObject();
        const QJsonArray queue{QStringLiteral("draft"), QStringLiteral("scheduled"), QStringLiteral("sending"),
                               QStringLiteral("needs_approval"), QStringLiteral("error")};
        expect(onlyKeys(variables, {QStringLiteral("input"), QStringLiteral("first"), QStringLiteral("after")}) &&
                   input.value(u"organizationId").isString() && filter.value(u"status").toArray() == queue &&
                   filter.value(u"channelIds").toArray().size() == 1 && isStringArray(filter.value(u"channelIds")) &&
                   variables.value(u"first").toInt() == 50 && input.size() == 2,
               QStringLiteral("lookup: one channel's queue, first 50"), faults);
        break;
    }
    case Operation::channel:
        expect(variables.keys() == QStringList{QStringLiteral("input")} &&
                   input.keys() == QStringList{QStringLiteral("id")} && input.value(u"id").isString(),
               QStringLiteral("channel variables {input: {id}}"), faults);
        break;
    case Operation::create: {
        const QString mode = input.value(u"mode").toString();
        expect(variables.keys() == QStringList{QStringLiteral("input")}, QStringLiteral("only input"), faults);
        expect(onlyKeys(input, {QStringLiteral("text"), QStringLiteral("channelId"), QStringLiteral("schedulingType"),
                                QStringLiteral("mode"), QStringLiteral("saveToDraft"), QStringLiteral("dueAt"),
                                QStringLiteral("assets"), QStringLiteral("metadata")}),
               QStringLiteral("known create members"), faults);
        expect(input.value(u"text").isString() && input.value(u"channelId").isString() &&
                   input.value(u"schedulingType") == QStringLiteral("automatic"),
               QStringLiteral("create text, channelId, schedulingType"), faults);
        if (mode == u"addToQueue") {
            expect(input.value(u"saveToDraft") == true && !input.contains(u"dueAt"),
                   QStringLiteral("a queued draft has saveToDraft true and no dueAt"), faults);
        } else {
            expect(mode == u"customScheduled" && isWholeSecondUtc(input.value(u"dueAt")) &&
                       (!input.contains(u"saveToDraft") || input.value(u"saveToDraft") == true),
                   QStringLiteral("customScheduled with a whole-second UTC dueAt"), faults);
        }
        expect(!input.contains(u"assets") || isAssets(input.value(u"assets")), QStringLiteral("assets form"), faults);
        expect(!input.contains(u"metadata") || input.value(u"metadata").isObject(), QStringLiteral("metadata"), faults);
        break;
    }
    case Operation::edit:
        expect(variables.keys() == QStringList{QStringLiteral("input")}, QStringLiteral("only input"), faults);
        expect(onlyKeys(input, {QStringLiteral("id"), QStringLiteral("saveToDraft"), QStringLiteral("mode"),
                                QStringLiteral("dueAt"), QStringLiteral("schedulingType"), QStringLiteral("assets"),
                                QStringLiteral("metadata")}) &&
                   input.value(u"id").isString() && input.value(u"saveToDraft") == false &&
                   input.value(u"mode") == QStringLiteral("customScheduled") &&
                   input.value(u"schedulingType") == QStringLiteral("automatic") &&
                   isWholeSecondUtc(input.value(u"dueAt")),
               QStringLiteral("edit input"), faults);
        expect(!input.contains(u"assets") || isAssets(input.value(u"assets")), QStringLiteral("assets form"), faults);
        break;
    case Operation::remove:
        expect(variables.keys() == QStringList{QStringLiteral("input")} &&
                   input.keys() == QStringList{QStringLiteral("id")} && input.value(u"id").isString(),
               QStringLiteral("delete input {id}"), faults);
        break;
    }
    return faults;
}

HttpsTestServer::Reply BufferFake::handle(const HttpsTestServer::Request &request)
{
    QStringList faults;
    expect(request.method == "POST" && request.target == "/", QStringLiteral("POST to /"), faults);
    const QByteArray authorization = request.headers.value("authorization");
    expect(authorization.startsWith("Bearer "), QStringLiteral("Authorization: Bearer <key>"), faults);
    expect(request.headers.value("content-type") == "application/json",
           QStringLiteral("Content-Type: application/json"), faults);
    const QJsonDocument body = QJsonDocument::fromJson(request.body);
    const QJsonObject object = body.object();
    std::optional<Operation> operation;
    for (Operation candidate :
         {Operation::account, Operation::channels, Operation::organizations, Operation::posts, Operation::channel,
          Operation::create, Operation::edit, Operation::remove, Operation::lookup}) {
        if (object.value(u"query") == document(candidate))
            operation = candidate;
    }
    expect(body.isObject() && onlyKeys(object, {QStringLiteral("query"), QStringLiteral("variables")}),
           QStringLiteral("a body of query and variables"), faults);
    if (expect(operation.has_value(), QStringLiteral("a known document"), faults))
        faults += checkVariables(*operation, object.value(u"variables"));
    if (!faults.isEmpty()) {
        ADD_FAILURE() << "Buffer fake: bad request (" << faults.join(QStringLiteral("; ")).toStdString()
                      << "): " << request.body.toStdString();
        return json(400, QJsonObject{{QStringLiteral("errors"),
                                      QJsonArray{QJsonObject{{QStringLiteral("message"), faults.join(u' ')}}}}});
    }

    QMutexLocker lock(&m_mutex);
    m_variables[*operation].append(object.value(u"variables").toObject());
    if (authorization.mid(7) != m_key.toUtf8())
        return json(401, QJsonObject{{QStringLiteral("message"), QStringLiteral("Unauthorized")}});
    if (!m_scripts.value(*operation).isEmpty()) {
        if (std::optional<Scripted> scripted = m_scripts[*operation].takeFirst()) {
            if (scripted->apply)
                answer(*operation, object.value(u"variables").toObject());
            return scripted->reply;
        }
    }
    const HttpsTestServer::Reply reply = answer(*operation, object.value(u"variables").toObject());
    if (*operation == Operation::create && m_holdCreate) {
        m_holdCreate = false;
        m_holding = true;
        while (m_holding)
            m_released.wait(&m_mutex);
    }
    return reply;
}

void BufferFake::holdNextCreate()
{
    QMutexLocker lock(&m_mutex);
    m_holdCreate = true;
}

bool BufferFake::holding() const
{
    QMutexLocker lock(&m_mutex);
    return m_holding;
}

void BufferFake::release()
{
    QMutexLocker lock(&m_mutex);
    m_holding = false;
    m_released.wakeAll();
}

HttpsTestServer::Reply BufferFake::answer(Operation operation, const QJsonObject &variables)
{
    const QJsonObject input = variables.value(u"input").toObject();
    const auto data = [](const QJsonObject &inner) { return json(200, QJsonObject{{QStringLiteral("data"), inner}}); };
    const auto mutationError = [&](const QString &message) {
        return data(QJsonObject{{resultField(operation), QJsonObject{{QStringLiteral("message"), message}}}});
    };
    const auto postResult = [&](const Post &post) {
        return data(QJsonObject{{resultField(operation), QJsonObject{{QStringLiteral("post"), postNode(post)}}}});
    };

    switch (operation) {
    case Operation::account:
    case Operation::organizations: {
        QJsonArray organizations;
        for (const QString &id : m_organizations)
            organizations.append(QJsonObject{{QStringLiteral("id"), id}});
        QJsonObject account{{QStringLiteral("organizations"), organizations}};
        if (operation == Operation::account)
            account.insert(QStringLiteral("timezone"), QStringLiteral("Europe/Berlin"));
        return data(QJsonObject{{QStringLiteral("account"), account}});
    }
    case Operation::channels: {
        const QString organization = variables.value(u"i").toObject().value(u"organizationId").toString();
        QJsonArray channels;
        for (const Channel &channel : m_channels) {
            if (channel.organizationId == organization) {
                channels.append(QJsonObject{{QStringLiteral("id"), channel.id},
                                            {QStringLiteral("service"), channel.service},
                                            {QStringLiteral("name"), channel.name},
                                            {QStringLiteral("isDisconnected"), channel.isDisconnected}});
            }
        }
        return data(QJsonObject{{QStringLiteral("channels"), channels}});
    }
    case Operation::posts:
    case Operation::lookup: {
        const QJsonObject filter = input.value(u"filter").toObject();
        const QVariantList channelIds = filter.value(u"channelIds").toArray().toVariantList();
        const QVariantList statuses = filter.value(u"status").toArray().toVariantList();
        QList<Post> matching;
        for (const Post &post : m_posts) {
            const Channel *channel = nullptr;
            for (const Channel &candidate : m_channels) {
                if (candidate.id == post.channelId)
                    channel = &candidate;
            }
            const QString organization = channel ? channel->organizationId : m_organizations.value(0);
            if (organization == input.value(u"organizationId").toString() && channelIds.contains(post.channelId) &&
                statuses.contains(post.status)) {
                matching.append(post);
            }
        }
        if (input.contains(u"sort")) {
            std::stable_sort(matching.begin(), matching.end(),
                             [](const Post &a, const Post &b) { return a.dueAt > b.dueAt; });
        }
        const int first = variables.value(u"first").toInt();
        const int offset = variables.value(u"after").toString().mid(1).toInt();
        QJsonArray edges;
        for (int i = offset; i < std::min(int(matching.size()), offset + first); ++i)
            edges.append(QJsonObject{{QStringLiteral("node"), postNode(matching[i], operation == Operation::lookup)}});
        const bool more = offset + first < matching.size();
        const QJsonObject pageInfo{
            {QStringLiteral("hasNextPage"), more},
            {QStringLiteral("endCursor"), more ? QJsonValue(QStringLiteral("c%1").arg(offset + first)) : QJsonValue()}};
        return data(QJsonObject{{QStringLiteral("posts"), QJsonObject{{QStringLiteral("pageInfo"), pageInfo},
                                                                      {QStringLiteral("edges"), edges}}}});
    }
    case Operation::channel: {
        for (const Channel &channel : m_channels) {
            if (channel.id == input.value(u"id").toString()) {
                QJsonObject node{{QStringLiteral("id"), channel.id}, {QStringLiteral("timezone"), channel.timezone}};
                if (!channel.postingSchedule.isUndefined())
                    node.insert(QStringLiteral("postingSchedule"), channel.postingSchedule);
                return data(QJsonObject{{QStringLiteral("channel"), node}});
            }
        }
        return data(QJsonObject{{QStringLiteral("channel"), QJsonValue()}});
    }
    case Operation::create: {
        const bool draft = input.value(u"saveToDraft").toBool();
        const int number = m_nextPost++;
        Post post{.id = m_nextIDs.isEmpty() ? QStringLiteral("post-%1").arg(number) : m_nextIDs.takeFirst(),
                  .channelId = input.value(u"channelId").toString(),
                  .status = draft ? QStringLiteral("draft") : QStringLiteral("scheduled"),
                  .dueAt = input.value(u"dueAt").toString(),
                  .input = input};
        m_posts.append(post);
        return postResult(post);
    }
    case Operation::edit:
        for (Post &post : m_posts) {
            if (post.id == input.value(u"id").toString()) {
                post.status = QStringLiteral("scheduled");
                post.dueAt = input.value(u"dueAt").toString();
                post.input = input;
                return postResult(post);
            }
        }
        return mutationError(QStringLiteral("Post not found"));
    case Operation::remove:
        for (qsizetype i = 0; i < m_posts.size(); ++i) {
            if (m_posts[i].id == input.value(u"id").toString()) {
                m_posts.removeAt(i);
                return data(
                    QJsonObject{{QStringLiteral("deletePost"),
                                 QJsonObject{{QStringLiteral("__typename"), QStringLiteral("DeletePostSuccess")}}}});
            }
        }
        return mutationError(QStringLiteral("Post not found"));
    }
    return json(500, {});
}
