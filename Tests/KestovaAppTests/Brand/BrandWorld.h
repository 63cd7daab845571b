#pragma once

#include "Brand/BrandInterview.h"
#include "HttpsTestServer.h"
#include "Net/QtHttpClient.h"
#include "State/AppState.h"
#include "State/Workspace.h"
#include "TempHome.h"
#include "TestFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>

// A private home with a workspace, the AI service faked over HTTPS and the
// brand interview's seams pointed at it: what the interview, its step and
// the writing-style card are tested in. Header-only.
class BrandWorld
{
public:
    BrandWorld() { QDir().mkpath(Workspace::root()); }
    // Requests still on their way end before the client and server go.
    ~BrandWorld() { QThreadPool::globalInstance()->waitForDone(); }

    AIClient::Options ai()
    {
        return {.http = &http,
                .apiURL = server.url(QStringLiteral("/api")).toString(),
                .auth =
                    [] {
                        return QJsonObject{{QStringLiteral("accessToken"), QStringLiteral("tok")}};
                    },
                .writingStyle = {},
                .pollInterval = AIClient::defaultPollInterval,
                .batchDeadline = AIClient::defaultBatchDeadline};
    }

    BrandInterview::Options options(std::optional<QString> bundle = std::nullopt)
    {
        return {.ai = ai(),
                .bundle = std::move(bundle),
                .reportSuccess = [this] { ++successes; },
                .openFile = [this](const QString &path) { opened.append(path); }};
    }

    // One interview turn's answer; `files` holds "brandMd", "brandJson"
    // and "settingsJson" as the service sends them.
    static HttpsTestServer::Reply answer(const QString &reply, bool done = false, const QJsonObject &files = {})
    {
        QJsonObject body = files;
        body.insert(QStringLiteral("reply"), reply);
        body.insert(QStringLiteral("done"), done);
        return HttpsTestServer::reply(200, QJsonDocument(body).toJson(QJsonDocument::Compact));
    }

    QString workspaceFile(const QString &name) const { return Workspace::root() + u'/' + name; }
    QString historyPath() const { return AppState::shared().root + QStringLiteral("/brand-interview.json"); }
    void writeHistory(const QList<BrandInterview::Turn> &turns) const
    {
        QJsonArray array;
        for (const BrandInterview::Turn &turn : turns)
            array.append(QJsonObject{{QStringLiteral("role"), turn.role}, {QStringLiteral("content"), turn.content}});
        writeFile(historyPath(), QJsonDocument(array).toJson(QJsonDocument::Compact));
    }

    // A profile that counts as complete.
    void completeProfile() const
    {
        writeFile(workspaceFile(QStringLiteral("brand.md")), "# Brand profile\n\nI help clinics look trustworthy.\n");
        writeFile(workspaceFile(QStringLiteral("settings.json")), R"({"interviewComplete": true})");
    }

    // The "messages" of the n-th request to the service as role: content.
    QStringList sentTurns(qsizetype request) const
    {
        QStringList turns;
        const QList<HttpsTestServer::Request> requests = server.requests();
        if (request >= requests.size())
            return {QStringLiteral("(no request %1)").arg(request)};
        const QJsonArray messages =
            QJsonDocument::fromJson(requests.at(request).body).object().value(QStringLiteral("messages")).toArray();
        for (const QJsonValue &message : messages)
            turns.append(message[QStringLiteral("role")].toString() + QStringLiteral(": ") +
                         message[QStringLiteral("content")].toString());
        return turns;
    }

    TempHome home;
    HttpsTestServer server;
    QtHttpClient http{server.clientConfiguration()};
    int successes = 0;
    QStringList opened;
};
