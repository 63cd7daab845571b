// The content application's start, as a user waits for it: the program's
// own entry (`Entry::main`, then the whole shell: the D-Bus name, the
// data-folder migration, fonts, the composition root, the window) over a
// recordings folder, observed from outside the shell. Prints, as CLOCK_REALTIME nanoseconds:
//   "frame <ns>"    the swap of the first frame that shows the recordings;
//   "settled <ns>"  the swap of the last frame before the window goes quiet
//                   (the selected recording's pane, player and stills in
//                   place, nothing left to draw for a while);
//   "peak_kb <KiB>" the peak resident memory by then;
// then ends the program (FrameWatch.h). run-startup-bench.sh times them from
// exec against PlainQuickStartup, a program that links only Qt Quick, and
// PlainPlayerStartup, which also shows a list and a paused player.
//
//   StartupBench           start and report
//   StartupBench memory    the same, the window settled only once the whole
//                          start's work is done too: the review ledger read,
//                          the recorder's status asked after the window showed
//                          (its check for a call being recorded reads the
//                          recordings folder's sidecars), every listed
//                          recording's still made and its probe in, and the
//                          scheduler's first pass, which comes a few seconds
//                          after the start, ended; for the peak memory of a
//                          start, a first one too (run-ledger-memory-bench.sh)
//   StartupBench prepare   (the home of a daily user: the wizard finished,
//                          the workspace set up, every recording transcribed)
#include "App/AppContext.h"
#include "App/Entry.h"
#include "Ledger/ReviewStore.h"
#include "Library/RecordingStore.h"
#include "RecorderAgent/Recorder.h"
#include "Scheduler/AutoSchedulerRunner.h"

#include "FrameWatch.h"
#include "State/Workspace.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqml.h>
#include <QtQml/qqmlextensionplugin.h>

#include <atomic>
#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(KestovaPlugin)

namespace {

// Watches the first main window the shell shows.
class Watch : public QObject
{
public:
    explicit Watch(bool wholeStart) : m_wholeStart(wholeStart) {}

    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *window = qobject_cast<QQuickWindow *>(object);
        if (window && !m_watched && event->type() == QEvent::Show)
            watch(window);
        return false;
    }

private:
    void watch(QQuickWindow *window)
    {
        m_watched = true;
        // The frame that counts shows the recordings, not the window before
        // the folder's first scan has listed them.
        const int appType = qmlTypeId("Kestova", 1, 0, "App");
        QQmlEngine *engine = qmlEngine(window);
        auto *context = engine ? engine->singletonInstance<AppContext *>(appType) : nullptr;
        if (!context) {
            std::fprintf(stderr, "the main window has no App\n");
            QCoreApplication::exit(1);
            return;
        }
        auto shown = std::make_shared<std::atomic<bool>>(false);
        if (!m_wholeStart) {
            const auto check = [shown, context] { *shown = !context->store().recordings().isEmpty(); };
            check();
            connect(&context->store(), &RecordingStore::recordingsChanged, this, check);
            new FrameWatch(window, FrameWatch::Until::settled, shown);
            return;
        }
        // The whole start: frames count from the moment its work is done,
        // which may come long after the window showed (a large ledger on a
        // loaded machine, the stills of a first start, the scheduler's pass),
        // and a frame is asked for then, as what completes the start need
        // not draw. The review store tells a read before it counts it done:
        // looked at every 50 ms.
        auto recorderAsked = std::make_shared<bool>(false);
        auto passEnded = std::make_shared<bool>(false);
        auto *poll = new QTimer(this);
        const qint64 started = FrameWatch::realtimeNs();
        const auto check = [shown, recorderAsked, passEnded, context, window, poll, started] {
            if (*shown)
                return;
            const QString waiting = startWaitsFor(*context, *recorderAsked, *passEnded);
            if (waiting.isEmpty()) {
                poll->stop();
                *shown = true;
                new FrameWatch(window, FrameWatch::Until::settled, shown);
                window->update();
            } else if (FrameWatch::realtimeNs() - started > qint64(giveUpMs) * 1000000) {
                std::fprintf(stderr, "the start never ended: %s\n", qPrintable(waiting));
                poll->stop();
                QCoreApplication::exit(1);
            }
        };
        connect(poll, &QTimer::timeout, this, check);
        poll->start(50);
        connect(&context->recorder(), &Recorder::stateChanged, this, [recorderAsked, check] {
            *recorderAsked = true;
            check();
        });
        if (AutoSchedulerRunner *scheduler = AutoSchedulerRunner::shared())
            connect(scheduler, &AutoSchedulerRunner::passFinished, this, [passEnded, check] {
                *passEnded = true;
                check();
            });
    }

    // What the whole start still waits for; empty once it is done. The
    // stills are those of the rows in view: the homes measured hold a few
    // recordings.
    static QString startWaitsFor(const AppContext &context, bool recorderAsked, bool passEnded)
    {
        const RecordingStore &store = context.store();
        if (store.recordings().isEmpty())
            return QStringLiteral("the recordings' list");
        if (!context.review().ledgerRead())
            return QStringLiteral("the review ledger's read");
        if (!recorderAsked)
            return QStringLiteral("the recorder's status");
        for (const Recording &recording : store.recordings()) {
            if (store.isProbing(recording.stem))
                return QStringLiteral("the probe of ") + recording.stem;
            if (!recording.videoMissing && !store.thumbnails().contains(recording.stem))
                return QStringLiteral("the still of ") + recording.stem;
        }
        if (!passEnded)
            return QStringLiteral("the scheduler's first pass");
        return {};
    }

    // A start that has not ended by then fails.
    static constexpr int giveUpMs = 90000;

    const bool m_wholeStart;
    bool m_watched = false;
};

bool wholeStart = false;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A workspace as the system check leaves it, and a transcript for every
// recording, so that the start measured is a daily one: no set-up and no
// transcription start with it.
bool prepareWorkspace()
{
    const QString workspace = Workspace::root();
    bool written = writeFile(workspace + QStringLiteral("/pipeline/venv/.kestova-ready-2"), {});
    const QStringList videos = QDir(Workspace::recordingsDir()).entryList({QStringLiteral("*.mp4")}, QDir::Files);
    for (const QString &video : videos) {
        const QString job = workspace + QStringLiteral("/jobs/") + QFileInfo(video).completeBaseName();
        written = written && writeFile(job + QStringLiteral("/call_ts.txt"), "[00:00:00.000|1.20] Hello there.\n") &&
                  writeFile(job + QStringLiteral("/words_all.json"),
                            R"({"version": 1, "model": "small.en", "language": "en", "duration": 3.0,
"segments": [{"start": 0.0, "end": 1.2, "text": "Hello there."}],
"words": [{"word": "Hello", "start": 0.0, "end": 0.5, "probability": 0.99},
          {"word": "there.", "start": 0.6, "end": 1.2, "probability": 0.98}]})");
    }
    if (!written || videos.isEmpty())
        std::fprintf(stderr, "could not prepare the workspace under %s\n", qPrintable(workspace));
    return written && !videos.isEmpty();
}

// Installed as the shell makes its application, before any window.
void installWatch()
{
    QCoreApplication::instance()->installEventFilter(new Watch(wholeStart));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "prepare") == 0) {
        QCoreApplication application(argc, argv);
        UserDefaults::standard(QStringLiteral("com.veltrano.kestovacontent"))
            .setValue(QStringLiteral("onboarding.v1"),
                      QJsonObject{{QStringLiteral("current"), QStringLiteral("complete")},
                                  {QStringLiteral("completed"), QJsonArray()},
                                  {QStringLiteral("complete"), true}});
        return prepareWorkspace() ? 0 : 1;
    }
    if (argc > 1 && qstrcmp(argv[1], "memory") == 0) {
        wholeStart = true;
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    qAddPreRoutine(installWatch);
    // run-startup-bench.sh puts this program beside the resource bundle,
    // as `kestova` is.
    return Entry::main(argc, argv);
}
