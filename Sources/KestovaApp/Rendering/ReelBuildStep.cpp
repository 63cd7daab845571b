// The reel build step of RenderQueueRunner: one job to one reel file through
// the pipeline's build.py, with one automatic repair of a rejected cut, the
// caption file and the history line.

#include "Rendering/RenderQueueRunner.h"

#include "BuildResult.h"
#include "DamagedFile.h"
#include "Library/VideoMetadata.h"
#include "Recording.h"
#include "RenderSpec.h"
#include "SaveFile.h"
#include "State/ProcessRunner.h"
#include "State/Workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcReelBuild, "kestova.render")

// A reel counts once it probes as a video with a length: a file whose
// writer was stopped has no index (moov atom) and does not open.
bool isWholeReel(const QString &path)
{
    const std::optional<VideoProbe> probe = VideoMetadata::probe(path);
    return probe && probe->duration && *probe->duration > 0;
}

const QString offloadedText =
    QStringLiteral("The call's source was offloaded or isn't transcribed, so this reel can't be rendered.");

// jobs/<stem>/spec.json as an object. Missing or empty: an empty object. Not
// an object: set aside first, then empty. Unreadable: an error, file left.
std::variant<QJsonObject, QString> readSpec(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return QJsonObject();
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Couldn't read spec.json: ") + file.errorString();
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("Couldn't read spec.json: ") + file.errorString();
    file.close();
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (document.isObject())
        return document.object();
    if (bytes.trimmed().isEmpty())
        return QJsonObject();
    const auto aside = KVSupport::DamagedFile::setAside(path, QDateTime::currentDateTimeUtc());
    if (aside.error)
        return QStringLiteral("Couldn't read spec.json: ") + aside.error->message;
    return QJsonObject();
}

} // namespace

QSet<QString> RenderQueueRunner::wholeReelIDs(const QString &stem, const QString &workspace)
{
    QSet<QString> ids;
    for (const QString &file : Recording::reelFiles(stem, workspace)) {
        if (isWholeReel(file))
            ids.insert(RenderSpec::letter(QFileInfo(file).completeBaseName()));
    }
    return ids;
}

RenderQueueRunner::BuildOutcome RenderQueueRunner::render(const RenderQueueState::Job &job, const QString &workspace)
{
    const QString stem = job.stem;
    if (!Recording::isSafeStem(stem))
        return QStringLiteral("This call's name can't be used as a folder name, so this reel can't be rendered.");
    const QString jobs = workspace + QStringLiteral("/jobs/") + stem;
    const QString output = workspace + QStringLiteral("/output/") + stem;
    // QFileInfo follows the link: a src.mp4 whose recording is gone counts as missing.
    if (!QFileInfo::exists(jobs + QStringLiteral("/words_all.json")) ||
        !QFileInfo::exists(jobs + QStringLiteral("/src.mp4")))
        return offloadedText;

    const QString specPath = jobs + QStringLiteral("/spec.json");
    const auto current = readSpec(specPath);
    if (const QString *error = std::get_if<QString>(&current))
        return *error;

    QByteArray shortlistBytes;
    QFile shortlistFile(jobs + QStringLiteral("/shortlist.json"));
    if (shortlistFile.open(QIODevice::ReadOnly))
        shortlistBytes = shortlistFile.readAll();

    QStringList renderedKeys;
    for (const QString &file : Recording::reelFiles(stem, workspace))
        renderedKeys.append(QFileInfo(file).completeBaseName());

    const auto mergedOrError = RenderSpec::merge(std::get<QJsonObject>(current), job.id, job.kind,
                                                 RenderSpec::clips(shortlistBytes), renderedKeys);
    if (const auto *error = std::get_if<RenderSpec::MergeError>(&mergedOrError))
        return error->description();
    const RenderSpec::Merged &merged = std::get<RenderSpec::Merged>(mergedOrError);

    if (const auto failure = KVSupport::SaveFile::write(specPath, RenderSpec::encode(merged.spec)))
        return QStringLiteral("Couldn't write spec.json: ") + failure->message;

    const QStringList buildArguments{QStringLiteral("pipeline/build.py"), QStringLiteral("jobs/") + stem,
                                     QStringLiteral("output/") + stem + u'/', job.id};
    const auto build = [&] {
        const RunOutput out = run(buildArguments, stem, workspace);
        qCInfo(lcReelBuild).noquote() << QStringLiteral("build.py %1 of %2 (exit %3): %4")
                                             .arg(job.id, stem)
                                             .arg(out.code)
                                             .arg(out.output.trimmed().right(2000));
        // Its last line then is only where it was: the output tells nothing.
        if (out.crashed)
            return BuildResult::failed(QStringLiteral("The render stopped: build.py was ended by a signal."));
        return BuildResult::parse(out.output, out.code, merged.key);
    };
    BuildResult result = build();
    if (result.kind == BuildResult::Kind::Busy)
        return BuildOutcome::anotherBuild();
    if (result.kind == BuildResult::Kind::Rejected) {
        const RunOutput repair = run({QStringLiteral("pipeline/render_clip.py"), QStringLiteral("repair"),
                                      QStringLiteral("jobs/") + stem, merged.key},
                                     stem, workspace);
        if (repair.code != 0)
            return QStringLiteral("Cut rejected and couldn't be fixed automatically: ") + result.text;
        result = build();
        if (result.kind == BuildResult::Kind::Busy)
            return BuildOutcome::anotherBuild();
        if (result.kind == BuildResult::Kind::Rejected)
            return QStringLiteral("Cut rejected even after automatic repair: ") + result.text;
    }
    if (result.kind == BuildResult::Kind::Failed)
        return result.text;
    const QString reel = output + u'/' + merged.key + QStringLiteral(".mp4");
    if (!QFileInfo::exists(reel))
        return QStringLiteral("build.py finished without producing ") + merged.key + QStringLiteral(".mp4.");
    if (!isWholeReel(reel))
        return QStringLiteral("build.py finished, but ") + merged.key +
               QStringLiteral(".mp4 can't be read as a video.");

    if (merged.caption) {
        const QString captionPath = output + u'/' + merged.key + QStringLiteral(".txt");
        // A re-render never overwrites a caption the user may have edited.
        if (job.kind == RenderSpec::Kind::Render || !QFileInfo::exists(captionPath))
            KVSupport::SaveFile::write(captionPath, merged.caption->toUtf8());
    }
    if (job.kind == RenderSpec::Kind::Render)
        appendHistory(merged.title, workspace);
    return BuildOutcome();
}

RenderQueueRunner::RunOutput RenderQueueRunner::run(const QStringList &arguments, const QString &stem,
                                                    const QString &ws)
{
    const QString root = Workspace::root();
    QProcessEnvironment environment = ProcessRunner::inheritedEnvironment();
    environment.insert(QStringLiteral("PATH"),
                       root + QStringLiteral("/pipeline/venv/bin:/usr/bin:/bin:/usr/sbin:/sbin"));
    const QHash<QString, QString> pipeline = Workspace::pipelineEnvironment();
    for (auto it = pipeline.cbegin(); it != pipeline.cend(); ++it)
        environment.insert(it.key(), it.value());
    environment.insert(QStringLiteral("KV_ALLOWED_STEM"), stem);
    // The bundle's fonts, which build.py hands to libass.
    if (const std::optional<QString> bundle = Workspace::resourceBundle()) {
        if (QFileInfo(*bundle + QStringLiteral("/fonts")).isDir())
            environment.insert(QStringLiteral("KV_FONTS_DIR"), *bundle + QStringLiteral("/fonts"));
    }

    const ProcessRunner::Result result = ProcessRunner::run(ProcessRunner::Request{
        .program = QStringLiteral("/usr/bin/nice"),
        .arguments = QStringList{QStringLiteral("-n"), QStringLiteral("15"),
                                 root + QStringLiteral("/pipeline/venv/bin/python")} +
                     arguments,
        .environment = environment,
        .workingDirectory = ws,
        .channels = ProcessRunner::Channels::Merged,
    });
    if (!result.started)
        return RunOutput{.code = -1, .output = result.startError};
    // A child killed by a signal has no exit status of its own.
    const int code = result.crashed && result.exitStatus == 0 ? -1 : result.exitStatus;
    return RunOutput{.code = code, .output = QString::fromUtf8(result.standardOutput), .crashed = result.crashed};
}

void RenderQueueRunner::appendHistory(const QString &title, const QString &ws)
{
    const QString path = ws + QStringLiteral("/history.md");
    QFile file(path);
    QByteArray bytes;
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return; // a file we cannot read is never written over
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return;
        file.close();
    }
    // Lossy decoding only for the comparison: the file itself is appended to
    // in place, so bytes that are not UTF-8 stay as they were.
    const QString line = QStringLiteral("- ") + title;
    for (const QString &existing : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        if (existing == line)
            return;
    }
    QByteArray addition;
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        addition.append('\n');
    addition.append(line.toUtf8()).append('\n');
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(addition);
}
