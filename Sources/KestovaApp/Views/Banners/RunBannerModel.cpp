#include "Views/Banners/RunBannerModel.h"

#include "App/Model.h"
#include "Clips/AIHealth.h"
#include "DetailRules.h"
#include "Views/Banners/AIProblemBannerModel.h"

RunBannerModel::Row RunBannerModel::choose(const Inputs &inputs)
{
    if (inputs.run)
        return {Kind::Run, inputs.run->text, false, inputs.run->startedAt};
    if (inputs.transcription.kind == Transcriber::State::Kind::Running)
        return {Kind::Transcription, inputs.transcription.text, false, {}};
    if (inputs.problem)
        return {Kind::AIProblem, inputs.problem->title(), true, {}};
    if (inputs.line)
        return {Kind::Status, inputs.line->text, inputs.line->isError, {}};
    if (inputs.lastWarning && inputs.lastWarning != inputs.dismissedWarning) {
        // Its words name "Try again" and "Copy details": the card that has
        // them. A reply too large names none; a pausing failure's card is
        // the problem's, while it is the newest answer.
        if (inputs.searchFailure && inputs.searchFailure->kind == AIError::Kind::Other)
            return {Kind::SearchFailure, inputs.searchFailure->title(), true, {}};
        return {Kind::Warning, *inputs.lastWarning, true, {}};
    }
    return {};
}

RunBannerModel::RunBannerModel(const Services &services, QString stem, QString url, QObject *parent)
    : QObject(parent), m_services(services), m_stem(std::move(stem)), m_url(std::move(url))
{
    if (!m_services.clock)
        m_services.clock = [] { return QDateTime::currentDateTimeUtc(); };
    m_ticker.setInterval(m_services.tick);
    connect(&m_ticker, &QTimer::timeout, this, &RunBannerModel::elapsedChanged);
    if (m_services.model) {
        auto mine = [this](const QString &stem) {
            if (stem == m_stem)
                refresh();
        };
        connect(m_services.model, &Model::runChanged, this, mine);
        connect(m_services.model, &Model::chatChanged, this, mine);
    }
    if (m_services.transcriber)
        connect(m_services.transcriber, &Transcriber::statesChanged, this, &RunBannerModel::refresh);
    if (m_services.status)
        connect(m_services.status, &FastFindStatus::linesChanged, this, &RunBannerModel::refresh);
    if (m_services.health)
        connect(m_services.health, &AIHealth::problemChanged, this, &RunBannerModel::refresh);
    refresh();
}

RunBannerModel::~RunBannerModel() = default;

void RunBannerModel::refresh()
{
    Inputs inputs{.dismissedWarning = m_dismissedWarning};
    if (m_services.model) {
        inputs.run = m_services.model->runs().contains(m_stem)
                         ? std::optional<RunStatus>(m_services.model->runs().value(m_stem))
                         : std::nullopt;
        inputs.lastWarning = m_services.model->lastWarning(m_url);
        inputs.searchFailure = m_services.model->searchFailure(m_url);
    }
    if (m_services.transcriber)
        inputs.transcription = m_services.transcriber->state(m_stem);
    if (m_services.health)
        inputs.problem = m_services.health->newestProblem();
    if (m_services.status)
        inputs.line = m_services.status->line(m_stem);

    const Row row = choose(inputs);
    if (row.kind == Kind::AIProblem || row.kind == Kind::SearchFailure) {
        const bool ownSearch = row.kind == Kind::SearchFailure;
        const AIError &error = ownSearch ? *inputs.searchFailure : *inputs.problem;
        std::function<void()> retry;
        if (ownSearch) {
            retry = [model = QPointer(m_services.model), url = m_url] {
                if (model)
                    model->retrySearch(url);
            };
        }
        if (!m_aiBanner)
            m_aiBanner = std::make_unique<AIProblemBannerModel>(error, m_services.health);
        else
            m_aiBanner->setError(error);
        m_aiBanner->setRetry(std::move(retry));
    }
    if (row == m_row)
        return;
    m_row = row;
    if (m_row.kind == Kind::Run)
        m_ticker.start();
    else
        m_ticker.stop();
    Q_EMIT rowChanged();
    Q_EMIT elapsedChanged();
}

QString RunBannerModel::rowName() const
{
    switch (m_row.kind) {
    case Kind::None:
        return {};
    case Kind::Run:
        return QStringLiteral("run");
    case Kind::Transcription:
        return QStringLiteral("transcription");
    case Kind::AIProblem:
        return QStringLiteral("aiProblem");
    case Kind::Status:
        return QStringLiteral("status");
    case Kind::Warning:
        return QStringLiteral("warning");
    case Kind::SearchFailure:
        return QStringLiteral("searchFailure");
    }
    return {};
}

QString RunBannerModel::elapsed() const
{
    if (m_row.kind != Kind::Run)
        return {};
    return DetailRules::elapsed(m_row.startedAt, m_services.clock());
}

void RunBannerModel::setUrl(const QString &url)
{
    if (url == m_url)
        return;
    m_url = url;
    refresh();
}

void RunBannerModel::dismiss()
{
    if (m_row.kind == Kind::Status && m_services.status)
        m_services.status->removeLine(m_stem);
    else if (m_row.kind == Kind::Warning || m_row.kind == Kind::SearchFailure)
        m_dismissedWarning = m_services.model->lastWarning(m_url);
    refresh();
}
