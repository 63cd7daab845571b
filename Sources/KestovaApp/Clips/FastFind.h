#pragma once

#include "AIError.h"
#include "AIRequest.h"
#include "State/PipelineRunner.h"
#include "Transcription/AIClient.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stop_token>
#include <variant>

// One search of a recording for reel moments: moments.py "prepare" writes
// a prompt, the AI service searches it, moments.py "finish" turns the reply
// into jobs/<stem>/shortlist.json. Also the test whether a chat text asks
// for a search (`handles`).
namespace FastFind {

enum class Stage { Preparing, Finding, Queued, Checking };

// The run-status text of a stage ("Preparing transcript…").
QString stageText(Stage stage);

// A failed step; `message` is shown to the user as it stands. A failed
// pipeline script gives the same failure.
using Failure = PipelineRunner::Failure;

// What `Model` passes to automatic discovery when another run holds the
// recording: automatic discovery tries again later without counting it.
inline const QString busyMessage = QStringLiteral("busy");

// A chat text that asks for a search: "REPROCESS", or a text that begins
// "Recording " and says "Analyze for new reels.".
bool handles(const QString &text);

using Result = std::variant<QString, Failure, AIError>;
using StageCallback = std::function<void(Stage)>;

struct Options
{
    AIClient client{};
    // Where the search's private temporary folder is made; the runtime
    // folder when set, else the temporary folder, when empty.
    QString temporaryRoot{};
};

// The search (blocks; call it on a worker). Each stage reaches `onStage` on
// the main thread, and the search goes on once it has returned. The result
// is the finish step's trimmed output, followed by what both steps said on
// standard error (`withNotices`). The private temporary folder (0700, made
// exclusively) is gone when it returns.
Result run(const QString &stem, const QStringList &exclude, const std::optional<QString> &instruction,
           AIRequest::Mode mode, const StageCallback &onStage, const Options &options = {}, std::stop_token stop = {});

// The summary, then after a blank line the scripts' non-blank error
// outputs, one after the other (their last 1500 characters).
QString withNotices(const QString &summary, const QStringList &errorOutputs);

// The temporary root `run` uses by default.
QString defaultTemporaryRoot();

} // namespace FastFind

// The last-result line of each recording, keyed by stem, shown by the
// recording's run banner. Main thread; nothing of it is stored.
class FastFindStatus : public QObject
{
    Q_OBJECT

public:
    struct Line
    {
        QString text;
        bool isError = false;

        bool operator==(const Line &) const = default;
    };

    explicit FastFindStatus(QObject *parent = nullptr);

    const QHash<QString, Line> &lines() const { return m_lines; }
    std::optional<Line> line(const QString &stem) const;
    void setLine(const QString &stem, const Line &line);
    void removeLine(const QString &stem);

Q_SIGNALS:
    void linesChanged();

private:
    QHash<QString, Line> m_lines;
};
