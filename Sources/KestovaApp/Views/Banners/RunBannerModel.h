#pragma once

#include "AIError.h"
#include "Clips/FastFind.h"
#include "RunStatus.h"
#include "Transcription/Transcriber.h"
#include "Views/Banners/AIProblemBannerModel.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AIHealth;
class Model;

// The one row at the top of a recording's "Content" tab: the run going on
// with its elapsed time, a running transcription, the AI service's
// problem while it is the service's newest answer, the clip finder's last
// line or the run's last warning, in that order of precedence; nothing when
// none applies. A warning that tells an unreadable or refused reply to the
// recording's search shows on the problem card, whose "Try again" sends
// that search again. Main thread.
class RunBannerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the recording's detail pane")
    Q_PROPERTY(QString row READ rowName NOTIFY rowChanged)
    Q_PROPERTY(QString text READ text NOTIFY rowChanged)
    Q_PROPERTY(bool isError READ isError NOTIFY rowChanged)
    Q_PROPERTY(QString elapsed READ elapsed NOTIFY elapsedChanged)
    Q_PROPERTY(AIProblemBannerModel *aiBanner READ aiBanner NOTIFY rowChanged)

public:
    static constexpr std::chrono::milliseconds tick{1000};
    using Clock = std::function<QDateTime()>;

    enum class Kind { None, Run, Transcription, AIProblem, Status, Warning, SearchFailure };
    struct Row
    {
        Kind kind = Kind::None;
        QString text{};
        bool isError = false;
        QDateTime startedAt{};

        bool operator==(const Row &) const = default;
    };
    struct Inputs
    {
        std::optional<RunStatus> run{};
        Transcriber::State transcription{};
        std::optional<AIError> problem{};
        std::optional<FastFindStatus::Line> line{};
        std::optional<QString> lastWarning{};
        std::optional<QString> dismissedWarning{};
        // The recording's failed search whose note is the last warning.
        std::optional<AIError> searchFailure{};
    };
    static Row choose(const Inputs &inputs);

    struct Services
    {
        Model *model = nullptr;
        Transcriber *transcriber = nullptr;
        FastFindStatus *status = nullptr;
        AIHealth *health = nullptr;
        Clock clock{};
        std::chrono::milliseconds tick = RunBannerModel::tick;
    };
    RunBannerModel(const Services &services, QString stem, QString url, QObject *parent = nullptr);
    ~RunBannerModel() override;

    const Row &row() const { return m_row; }
    QString rowName() const;
    QString text() const { return m_row.text; }
    bool isError() const { return m_row.isError; }
    QString elapsed() const;
    AIProblemBannerModel *aiBanner() const { return m_aiBanner.get(); }

    // The recording's media file, whose chat holds the run's warning.
    void setUrl(const QString &url);

    // The status row's dismissal: the finder's line is removed for every
    // observer; the run's warning is hidden here until its text changes.
    Q_INVOKABLE void dismiss();

public Q_SLOTS:
    void refresh();

Q_SIGNALS:
    void rowChanged();
    void elapsedChanged();

private:
    Services m_services;
    const QString m_stem;
    QString m_url;
    std::optional<QString> m_dismissedWarning;
    Row m_row;
    std::unique_ptr<AIProblemBannerModel> m_aiBanner;
    QTimer m_ticker;
};
