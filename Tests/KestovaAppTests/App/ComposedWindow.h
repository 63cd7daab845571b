#pragma once

#include "App/AppContext.h"
#include "QmlView.h"
#include "State/WorkspaceSetupRunner.h"
#include "TempHome.h"
#include "Updates/FakeUpdateEngine.h"
#include "XKeys.h"

#include <QCoreApplication>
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

    // The context and the window, 1400 × 900, not shown yet.
    void compose()
    {
        context =
            std::make_unique<AppContext>(false, QStringLiteral("1.0.0"), QCoreApplication::applicationDirPath(), setup,
                                         std::make_shared<FakeUpdateEngine>(
                                             Updates::CheckResult{.outcome = Updates::CheckResult::Outcome::NoUpdate}));
        QQmlComponent component(&view.engine());
        component.setData("import Kestova\nMain {}\n", QUrl());
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        window->resize(1400, 900);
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
