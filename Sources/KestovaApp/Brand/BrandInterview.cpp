#include "Brand/BrandInterview.h"

#include "Blanks.h"
#include "Brand/BrandProfile.h"
#include "DamagedFile.h"
#include "JsonWriter.h"
#include "State/AIErrorLog.h"
#include "State/AppState.h"
#include "State/DesktopOpener.h"
#include "State/Workspace.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

Q_LOGGING_CATEGORY(lcInterview, "kestova.brand.interview")

namespace {

const QString userRole = QStringLiteral("user");
const QString assistantRole = QStringLiteral("assistant");

// Every element an object with string "role" and "content"; else none.
std::optional<QList<BrandInterview::Turn>> decodeHistory(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<BrandInterview::Turn> turns;
    for (const QJsonValue &element : document.array()) {
        const QJsonValue role = element.toObject().value(QStringLiteral("role"));
        const QJsonValue content = element.toObject().value(QStringLiteral("content"));
        if (!role.isString() || !content.isString())
            return std::nullopt;
        turns.append({role.toString(), content.toString()});
    }
    return turns;
}

QByteArray encodeHistory(const QList<BrandInterview::Turn> &turns)
{
    QJsonArray array;
    for (const BrandInterview::Turn &turn : turns)
        array.append(QJsonObject{{QStringLiteral("role"), turn.role}, {QStringLiteral("content"), turn.content}});
    return KVSupport::JsonWriter::write(array, {.layout = KVSupport::JsonWriter::Layout::Compact,
                                                .keyOrder = {QStringLiteral("role"), QStringLiteral("content")}});
}

} // namespace

BrandInterview::BrandInterview(Options options, QObject *parent) : QObject(parent), m_options(std::move(options))
{
    m_complete = BrandProfile::isComplete(m_options.bundle);
    m_hasService = AIClient(m_options.ai).hasAddress();
    loadHistory();
}

BrandInterview::~BrandInterview() = default;

QString BrandInterview::historyPath() const
{
    return AppState::shared().root + QStringLiteral("/brand-interview.json");
}

void BrandInterview::loadHistory()
{
    m_history.clear();
    m_setAsideBeforeSave = false;
    QFile file(historyPath());
    if (!file.exists())
        return;
    std::optional<QList<Turn>> turns;
    if (file.open(QIODevice::ReadOnly))
        turns = decodeHistory(file.readAll());
    if (turns) {
        m_history = std::move(*turns);
    } else {
        qCWarning(lcInterview) << "The interview's history does not read; it starts afresh";
        m_setAsideBeforeSave = true;
    }
}

void BrandInterview::saveHistory()
{
    const QString path = historyPath();
    if (m_setAsideBeforeSave) {
        if (KVSupport::DamagedFile::setAside(path, QDateTime::currentDateTimeUtc()).error)
            return; // kept in memory; written whole once the old file can go
        m_setAsideBeforeSave = false;
    }
    if (const auto error = AppState::writePrivate(encodeHistory(m_history), path))
        qCWarning(lcInterview).noquote() << QStringLiteral("Couldn't save the interview: %1").arg(error->message);
}

void BrandInterview::appear()
{
    if (m_busy)
        return;
    if (!m_lines.isEmpty()) {
        m_lines.clear();
        Q_EMIT linesChanged();
    }
    loadHistory();
    begin();
}

void BrandInterview::begin()
{
    updateComplete();
    if (!m_hasService || !m_lines.isEmpty() || m_busy || m_complete)
        return;
    if (m_history.isEmpty()) {
        send(opener, false);
        return;
    }
    for (qsizetype i = 1; i < m_history.size(); ++i)
        m_lines.append({.id = QUuid::createUuid().toString(QUuid::WithoutBraces),
                        .fromUser = m_history.at(i).role == userRole,
                        .text = m_history.at(i).content});
    if (!m_lines.isEmpty())
        Q_EMIT linesChanged();
    if (m_history.constLast().role == userRole)
        resend();
}

void BrandInterview::send(const QString &text, bool show)
{
    if (m_busy || KVSupport::Blanks::trimmed(text).isEmpty())
        return;
    if (show)
        appendLine(true, text);
    if (show && m_history.isEmpty())
        m_history.append({userRole, opener});
    m_history.append({userRole, text});
    saveHistory();
    resend();
}

void BrandInterview::startOver()
{
    if (m_busy)
        return;
    m_history.clear();
    if (!m_lines.isEmpty()) {
        m_lines.clear();
        Q_EMIT linesChanged();
    }
    saveHistory();
    send(redoOpener, false);
}

void BrandInterview::editProfile()
{
    const QString path = Workspace::root() + QStringLiteral("/brand.md");
    if (!QFileInfo(path).isFile())
        return;
    if (m_options.openFile)
        m_options.openFile(path);
    else
        DesktopOpener::open(QUrl::fromLocalFile(path));
}

void BrandInterview::resend()
{
    setBusy(true);
    QList<AIRequest::BrandMessage> messages;
    for (const Turn &turn : std::as_const(m_history))
        messages.append({turn.role, turn.content});
    const QJsonObject current = BrandProfile::currentFiles();
    const AIClient::Options ai = m_options.ai;
    // The answer comes back on the main thread; `self` is looked at there
    // only, where the interview may have gone meanwhile.
    const QPointer<BrandInterview> self(this);
    (void)QtConcurrent::run([self, ai, messages, current] {
        AIResult<AIRequest::BrandReply> result = AIClient(ai).brand(messages, current);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, result = std::move(result)] {
                if (self)
                    self->finish(result);
            },
            Qt::QueuedConnection);
    });
}

void BrandInterview::finish(const AIResult<AIRequest::BrandReply> &result)
{
    if (const auto *reply = std::get_if<AIRequest::BrandReply>(&result)) {
        if (m_options.reportSuccess)
            m_options.reportSuccess();
        m_history.append({assistantRole, reply->reply});
        saveHistory();
        if (reply->done)
            BrandProfile::save(*reply);
        appendLine(false, reply->reply);
        setFailing(false);
    } else {
        const AIError &error = std::get<AIError>(result);
        AIErrorLog::write(error);
        // A failed opener asked nothing and the user typed nothing: its
        // words name no answer to type again.
        const bool opening = !m_history.isEmpty() && m_history.constLast().role == userRole &&
                             (m_history.constLast().content == opener || m_history.constLast().content == redoOpener);
        // The unanswered turn goes, so that the user's next answer follows
        // the last one the service saw; an opener that went is sent again
        // by the next `begin`.
        if (!m_history.isEmpty() && m_history.constLast().role == userRole) {
            m_history.removeLast();
            saveHistory();
        }
        appendLine(false, QStringLiteral("\u26A0\uFE0F ") +
                              error.errorDescription(opening ? AIError::Use::BrandInterviewOpening
                                                             : AIError::Use::BrandInterview));
        setFailing(true);
    }
    setBusy(false);
    updateComplete();
}

void BrandInterview::appendLine(bool fromUser, const QString &text)
{
    m_lines.append({.id = QUuid::createUuid().toString(QUuid::WithoutBraces), .fromUser = fromUser, .text = text});
    Q_EMIT linesChanged();
}

void BrandInterview::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void BrandInterview::setFailing(bool failing)
{
    if (m_failing == failing)
        return;
    m_failing = failing;
    Q_EMIT failingChanged();
}

void BrandInterview::updateComplete()
{
    const bool complete = BrandProfile::isComplete(m_options.bundle);
    if (m_complete == complete)
        return;
    m_complete = complete;
    Q_EMIT completeChanged();
}
