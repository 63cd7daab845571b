#pragma once

#include "App/AppContext.h"
#include "Library/MediaFixtures.h"
#include "QmlView.h"
#include "State/Workspace.h"
#include "State/WorkspaceSetupRunner.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "Updates/FakeUpdateEngine.h"
#include "XKeys.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

// The program's window as it composes it (its context and the main window
// the shell loads), in a home of its own, with a workspace set-up that
// succeeds at once and no update to offer.
struct ComposedWindow
{
    ComposedWindow() = default;
    ComposedWindow(const ComposedWindow &) = delete;
    ComposedWindow &operator=(const ComposedWindow &) = delete;

    // The context and the window, 1400 × 900, not shown yet; the window
    // made by `engine` when given (a program started again needs one whose
    // singletons are still to be made), else by the view's.
    void compose(QQmlEngine *engine = nullptr)
    {
        context =
            std::make_unique<AppContext>(false, QStringLiteral("1.0.0"), QCoreApplication::applicationDirPath(), setup,
                                         std::make_shared<FakeUpdateEngine>(
                                             Updates::CheckResult{.outcome = Updates::CheckResult::Outcome::NoUpdate}));
        QQmlComponent component(engine ? engine : &view.engine());
        component.setData("import Kestova\nMain {}\n", QUrl());
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        window->resize(1400, 900);
    }

    // A finished call in the recordings folder: a video of `seconds` and a
    // sidecar that starts `daysAgo` days before now and ends with it, its
    // other fields (`"callName":"Weekly"`, …) as given.
    static void addFinishedCall(const QString &stem, int seconds, const QString &fields = {}, QSize size = {640, 360},
                                int daysAgo = 1)
    {
        const QString base = Workspace::recordingsDir() + u'/' + stem;
        ASSERT_TRUE(MediaFixtures::video(base + QStringLiteral(".mp4"), size.width(), size.height(), seconds));
        const QDateTime started = QDateTime::currentDateTimeUtc().addDays(-daysAgo);
        writeFile(base + QStringLiteral(".json"),
                  QStringLiteral(R"({"startedAt":"%1","endedAt":"%2"%3})")
                      .arg(started.toString(Qt::ISODate), started.addSecs(seconds).toString(Qt::ISODate),
                           fields.isEmpty() ? QString() : u',' + fields)
                      .toUtf8());
    }

    // The call transcribed before: two words from 1 s to 2.3 s.
    static void addWords(const QString &stem, int seconds)
    {
        writeFile(Workspace::root() + QStringLiteral("/jobs/") + stem + QStringLiteral("/words_all.json"),
                  QStringLiteral(R"({"version":1,"language":"en","duration":%1,
                      "segments":[{"start":1.0,"end":3.0,"text":" Pricing fails."}],
                      "words":[{"word":" Pricing","start":1.0,"end":1.6},{"word":" fails.","start":1.7,"end":2.3}]})")
                      .arg(seconds)
                      .toUtf8());
    }

    QQuickItem *find(const QString &name) const { return QmlView::findIn(window->contentItem(), name); }

    QString savePng(const QString &name) const
    {
        const QString path = XKeys::savePng(window.get(), name);
        std::cout << "window picture: " << path.toStdString() << '\n';
        return path;
    }

    TempHome home;
    WorkspaceSetupRunner setup{[](const Workspace::SetupProgress &) { return std::optional<Workspace::SetupError>{}; }};
    std::unique_ptr<AppContext> context;
    QmlView view;
    std::unique_ptr<QQuickWindow> window;
};
