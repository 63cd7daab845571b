// The stills of the 18 built-in looks, rendered through the program's look
// cache as the video style screen's posters ask for them: a plain tool timed
// by run-look-stills-bench.sh against hand-written ffmpeg commands.
//
//   LookStillsBench <resource bundle>
//
// Runs in the workspace of $HOME (set up by the script). Exits 0 once every
// still is in <workspace>/.previews, 1 when one failed.

#include "Rendering/LookPreviews.h"
#include "Rendering/TemplateLibrary.h"
#include "State/Workspace.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: LookStillsBench <resource bundle>\n");
        return 2;
    }
    const QString bundle = QString::fromLocal8Bit(argv[1]);
    TemplateLibrary library(bundle);
    LookPreviews previews({.workspace = Workspace::root(), .bundle = bundle, .transcriptionRuns = {}});
    const QList<VideoTemplate> looks = library.templates();
    const auto askAll = [&] {
        int ready = 0;
        int failed = 0;
        for (int i = 0; i < looks.size(); ++i) {
            const QString photo = LookPreviews::photo(i);
            ready += previews.still(looks.at(i), photo).has_value();
            const auto key = LookPreviews::key(looks.at(i), photo, Workspace::root(), bundle);
            failed += key && previews.isFailed(*key);
        }
        if (failed > 0)
            QCoreApplication::exit(1);
        else if (ready == looks.size())
            QCoreApplication::exit(0);
    };
    QObject::connect(&previews, &LookPreviews::versionChanged, &app, askAll);
    // A failure publishes nothing: look again now and then.
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &app, askAll);
    check.start(250);
    QTimer::singleShot(0, &app, askAll);
    return looks.size() == 18 ? app.exec() : 1;
}
