#include "Views/Chat/WritingStyleCardModel.h"

#include "State/Workspace.h"
#include "State/WritingStyle.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

WritingStyleCardModel::WritingStyleCardModel(QObject *parent) : WritingStyleCardModel(Services{}, parent) {}

WritingStyleCardModel::WritingStyleCardModel(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    if (m_services.workspace.isEmpty())
        m_services.workspace = Workspace::root();
    m_text = WritingStyle::load(m_services.workspace).value_or(QString());
}

void WritingStyleCardModel::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    Q_EMIT textChanged();
    Q_EMIT canRewriteChanged();
}

void WritingStyleCardModel::setExamples(const QString &examples)
{
    if (m_examples == examples)
        return;
    m_examples = examples;
    Q_EMIT examplesChanged();
    Q_EMIT canRewriteChanged();
}

void WritingStyleCardModel::setShowExamples(bool show)
{
    if (m_showExamples == show)
        return;
    m_showExamples = show;
    Q_EMIT showExamplesChanged();
}

bool WritingStyleCardModel::canRewrite() const
{
    return !m_busy && (!m_text.trimmed().isEmpty() || !m_examples.isEmpty());
}

void WritingStyleCardModel::save()
{
    const std::optional<QString> failure = WritingStyle::save(m_text, m_services.workspace);
    m_status = failure ? QStringLiteral("Couldn't save: ") + *failure : savedStatus;
    Q_EMIT statusChanged(); // also when it reads as before: this save's outcome
}

void WritingStyleCardModel::rewrite()
{
    if (!canRewrite())
        return;
    setBusy(true);
    setStatus(QString());
    const QPointer<WritingStyleCardModel> self(this);
    // The client leaves examples that are blank out of the request.
    (void)QtConcurrent::run([self, ai = m_services.ai, draft = m_text, examples = m_examples] {
        AIResult<QString> result = AIClient(ai).style(draft, examples);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, result = std::move(result)] {
                if (self)
                    self->finishRewrite(result);
            },
            Qt::QueuedConnection);
    });
}

void WritingStyleCardModel::finishRewrite(const AIResult<QString> &result)
{
    if (const auto *style = std::get_if<QString>(&result)) {
        setText(*style);
        setStatus(rewrittenStatus);
    } else {
        setStatus(std::get<AIError>(result).errorDescription(AIError::Use::WritingStyle));
    }
    setBusy(false);
}

void WritingStyleCardModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
    Q_EMIT canRewriteChanged();
}

void WritingStyleCardModel::setStatus(const QString &status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}
