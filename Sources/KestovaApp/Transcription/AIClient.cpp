#include "Transcription/AIClient.h"

#include "Graphemes.h"
#include "Net/AccountCredential.h"
#include "Net/KVAPI.h"
#include "State/AIErrorLog.h"
#include "State/AppConfig.h"
#include "State/AppVersion.h"
#include "State/WritingStyle.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QThread>

#include <condition_variable>
#include <mutex>

namespace {

// Runs `function` on the main thread and returns when it has.
void runOnMainThread(const std::function<void()> &function)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        function();
        return;
    }
    QMetaObject::invokeMethod(app, function, Qt::BlockingQueuedConnection);
}

// False when `stop` was requested during the wait.
bool sleepFor(std::chrono::milliseconds duration, const std::stop_token &stop)
{
    std::mutex mutex;
    std::condition_variable_any condition;
    std::unique_lock lock(mutex);
    condition.wait_for(lock, stop, duration, [] { return false; });
    return !stop.stop_requested();
}

std::optional<QJsonObject> replyObject(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

AIClient::MomentsResult widen(AIResult<QByteArray> result)
{
    if (auto *bytes = std::get_if<QByteArray>(&result))
        return std::move(*bytes);
    return std::get<AIError>(std::move(result));
}

const QStringList momentsPath = {QStringLiteral("v1"), QStringLiteral("ai"), QStringLiteral("moments")};

} // namespace

AIClient::AIClient(Options options) : m_options(std::move(options)) {}

QJsonObject AIClient::auth()
{
    return AccountCredential::fields();
}

bool AIClient::hasAddress() const
{
    return HttpClient::httpsURL(m_options.apiURL.value_or(AppConfig::shared().apiURL)).has_value();
}

QJsonObject AIClient::credential() const
{
    return m_options.auth ? m_options.auth() : auth();
}

std::optional<QString> AIClient::writingStyle() const
{
    return m_options.writingStyle ? m_options.writingStyle() : WritingStyle::load();
}

AIError AIClient::transportError(const HttpClient::TransportError &error)
{
    int code = 0;
    switch (error.code) {
    case QNetworkReply::HostNotFoundError:
        code = -1003;
        break;
    case QNetworkReply::ConnectionRefusedError:
        code = -1004;
        break;
    case QNetworkReply::RemoteHostClosedError:
        code = -1005;
        break;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        code = -1009;
        break;
    case QNetworkReply::TimeoutError:
        code = -1001;
        break;
    case QNetworkReply::OperationCanceledError:
        code = -999;
        break;
    default:
        return AIError{AIError::Kind::Server, error.text};
    }
    return AIError::fromURLErrorCode(code, error.text);
}

AIResult<AIClient::Reply> AIClient::post(const QStringList &path, const QJsonObject &body, double timeoutSeconds) const
{
    const KVAPI::Result result = KVAPI::post(
        path, body, timeoutSeconds, m_options.http ? *m_options.http : HttpClient::shared(),
        m_options.apiURL.value_or(AppConfig::shared().apiURL), {{"X-App-Version", AppVersion::current().toUtf8()}});
    if (!result.sent)
        return AIError::missingAddress();
    if (result.status == 0 && result.transportError)
        return transportError(*result.transportError);
    if (std::optional<AIError> error = AIError::fromStatus(result.status, result.data))
        return *error;
    return Reply{result.status, result.data};
}

AIClient::MomentsResult AIClient::moments(const QString &recording, const QString &prompt, const QStringList &exclude,
                                          const std::optional<QString> &instruction, AIRequest::Mode mode,
                                          const std::function<void()> &onQueued, std::stop_token stop) const
{
    const qsizetype characters = KVSupport::Graphemes::count(prompt);
    if (characters > AIRequest::maxPromptChars) {
        return AIError{AIError::Kind::TooLarge,
                       QStringLiteral("prompt ") + QString::number(characters) + QStringLiteral(" chars")};
    }

    const QJsonObject auth = credential();
    const QJsonObject body = AIRequest::momentsBody(auth, recording, prompt, exclude, instruction, mode,
                                                    AppVersion::current(), writingStyle());
    AIResult<Reply> sent = post(momentsPath, body, momentsTimeoutSeconds);
    if (auto *error = std::get_if<AIError>(&sent))
        return *error;
    const Reply &reply = std::get<Reply>(sent);

    std::optional<QString> batchId;
    if (reply.status == 202 && mode == AIRequest::Mode::Batch) {
        if (const std::optional<QJsonObject> object = replyObject(reply.data)) {
            const QJsonValue id = object->value(QStringLiteral("batchId"));
            if (id.isString())
                batchId = id.toString();
        }
    }
    if (!batchId)
        return widen(AIRequest::finishFile(reply.data));

    if (onQueued)
        runOnMainThread(onQueued);

    const auto searchNow = [&] {
        return moments(recording, prompt, exclude, instruction, AIRequest::Mode::Now, {}, stop);
    };
    QJsonObject pollBody = auth;
    pollBody.insert(QStringLiteral("batchId"), *batchId);
    const QStringList pollPath = momentsPath + QStringList{QStringLiteral("poll")};
    const auto started = std::chrono::steady_clock::now();
    for (;;) {
        if (std::chrono::steady_clock::now() - started >= m_options.batchDeadline)
            return searchNow();
        if (!sleepFor(m_options.pollInterval, stop))
            return Cancelled{};
        AIResult<Reply> polled = post(pollPath, pollBody, pollTimeoutSeconds);
        if (auto *error = std::get_if<AIError>(&polled)) {
            if (error->kind == AIError::Kind::Offline || error->kind == AIError::Kind::Server)
                continue;
            return *error;
        }
        const QByteArray &data = std::get<Reply>(polled).data;
        const AIRequest::PollState state = AIRequest::pollState(data);
        switch (state.kind) {
        case AIRequest::PollState::Kind::Pending:
            continue;
        case AIRequest::PollState::Kind::Done:
            return widen(AIRequest::finishFile(data));
        case AIRequest::PollState::Kind::Failed:
            AIErrorLog::write(AIError{AIError::Kind::Other, QStringLiteral("batch ") + *batchId +
                                                                QStringLiteral(" failed: ") + state.message});
            return searchNow();
        }
    }
}

AIResult<QString> AIClient::style(const QString &draft, const std::optional<QString> &examples) const
{
    QJsonObject body = credential();
    body.insert(QStringLiteral("draft"), KVSupport::Graphemes::left(draft, AIRequest::maxStyleChars));
    if (const std::optional<QString> trimmed = AIRequest::trimmedText(examples))
        body.insert(QStringLiteral("examples"), KVSupport::Graphemes::left(*trimmed, AIRequest::maxStyleChars));
    AIResult<Reply> sent =
        post({QStringLiteral("v1"), QStringLiteral("ai"), QStringLiteral("style")}, body, otherTimeoutSeconds);
    if (auto *error = std::get_if<AIError>(&sent))
        return *error;
    if (const std::optional<QJsonObject> object = replyObject(std::get<Reply>(sent).data)) {
        const QJsonValue style = object->value(QStringLiteral("style"));
        if (style.isString() && !style.toString().trimmed().isEmpty())
            return style.toString();
    }
    return AIError{AIError::Kind::Other, QStringLiteral("style reply unreadable")};
}

AIResult<AIClient::PostRewrite> AIClient::rewritePost(const SocialPost &post, const QString &mode) const
{
    QJsonObject postObject{
        {QStringLiteral("type"), SocialPost::rawValue(post.type)},
        {QStringLiteral("hook"), post.hook},
        {QStringLiteral("body"), post.body},
    };
    if (post.cta)
        postObject.insert(QStringLiteral("cta"), *post.cta);
    if (post.xVariant)
        postObject.insert(QStringLiteral("x_variant"), *post.xVariant);
    QJsonObject body = credential();
    body.insert(QStringLiteral("post"), postObject);
    body.insert(QStringLiteral("mode"), mode);
    if (const std::optional<QString> style = writingStyle())
        body.insert(QStringLiteral("writing_style"), *style);

    AIResult<Reply> sent = this->post({QStringLiteral("v1"), QStringLiteral("ai"), QStringLiteral("post-rewrite")},
                                      body, otherTimeoutSeconds);
    if (auto *error = std::get_if<AIError>(&sent))
        return *error;
    if (const std::optional<QJsonObject> object = replyObject(std::get<Reply>(sent).data)) {
        const QJsonValue hook = object->value(QStringLiteral("hook"));
        const QJsonValue text = object->value(QStringLiteral("body"));
        if (hook.isString() && text.isString()) {
            const auto optionalText = [&](const QString &key) -> std::optional<QString> {
                const QJsonValue value = object->value(key);
                return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
            };
            return PostRewrite{hook.toString(), text.toString(), optionalText(QStringLiteral("cta")),
                               optionalText(QStringLiteral("x_variant"))};
        }
    }
    return AIError{AIError::Kind::Other, QStringLiteral("rewrite reply unreadable")};
}

AIResult<AIRequest::BrandReply> AIClient::brand(const QList<AIRequest::BrandMessage> &messages,
                                                const std::optional<QJsonObject> &current) const
{
    AIResult<Reply> sent = post({QStringLiteral("v1"), QStringLiteral("ai"), QStringLiteral("brand")},
                                AIRequest::brandBody(credential(), messages, current), otherTimeoutSeconds);
    if (auto *error = std::get_if<AIError>(&sent))
        return *error;
    return AIRequest::brandReply(std::get<Reply>(sent).data);
}
