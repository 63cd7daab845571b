// The first frame of a chat transcript of Markdown replies, offscreen:
// 1,000 replies against 10. The transcript builds only the bubbles near
// the visible part, so the long one should cost about as much as the short
// one (goal: at most 1.5 times) and build fewer than 40 bubbles. The
// "bubbles" counter is how many it built.
#include "GoalReporter.h"
#include "Views/Chat/ChatLinesModel.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(KestovaPlugin)

namespace {

QString reply(int index)
{
    return QStringLiteral("### Idea %1\n\nA **short** post about *one* thing, with `a detail` and "
                          "[a link](https://example.com/%1).\n\n"
                          "- Open with the problem\n- Tell the story\n- End with one question\n\n"
                          "| Day | Post | Goal |\n|---|---|---|\n| Mon | Story %1 | Trust |\n| Thu | Myth %1 | Reach |")
        .arg(index);
}

int count(QQuickItem *root, const QString &name)
{
    int found = 0;
    for (QQuickItem *child : root->childItems())
        found += (child->objectName() == name && child->isVisible() ? 1 : 0) + count(child, name);
    return found;
}

void firstFrame(benchmark::State &state)
{
    QList<ChatLine> lines;
    for (int i = 0; i < state.range(0); ++i)
        lines.append({.id = QString::number(i), .fromUser = false, .text = reply(i)});
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import Kestova\nChatTranscript {}\n", QUrl());
    int bubbles = 0;
    for (auto _ : state) {
        ChatLinesModel chat;
        chat.setLines(lines);
        QQuickWindow window;
        window.resize(720, 760);
        std::unique_ptr<QObject> object(
            component.createWithInitialProperties({{QStringLiteral("chat"), QVariant::fromValue(&chat)}}));
        auto *transcript = qobject_cast<QQuickItem *>(object.get());
        if (!transcript) {
            state.SkipWithError(qPrintable(component.errorString()));
            return;
        }
        transcript->setParentItem(window.contentItem());
        transcript->setSize({720, 760});
        const QImage frame = window.grabWindow();
        benchmark::DoNotOptimize(frame.constBits());
        bubbles = count(transcript, QStringLiteral("assistantBubble"));
        object.reset();
    }
    state.counters["bubbles"] = bubbles;
}

BENCHMARK(firstFrame)
    ->Arg(10)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->Apply(GoalReporter::withBounds);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Exits 1 unless the long transcript's first frame costs at most 1.5
    // times the short one's beyond the noise (the long one's upper bound over
    // the short one's lower bound), or when it builds 40 bubbles or more (or
    // when a case did not run).
    const std::optional<double> shortOne = reporter.median("firstFrame/10");
    const std::optional<double> longOne = reporter.median("firstFrame/1000");
    const std::optional<double> shortLow = reporter.lowest("firstFrame/10");
    const std::optional<double> longHigh = reporter.highest("firstFrame/1000");
    if (shortOne && longOne)
        std::printf("first frame, 1,000 replies against 10: %.3g x (medians)\n", *longOne / *shortOne);
    if (shortLow && longHigh)
        reporter.hold("first frame, 1,000 replies against 10, upper bound (the long one's highest of 7 over the "
                      "short one's lowest)",
                      *longHigh / *shortLow, 1.5, "x");
    if (const std::optional<double> bubbles = reporter.counter("firstFrame/1000:bubbles"))
        reporter.hold("bubbles built for 1,000 replies", *bubbles, 39, "");
    return reporter.verdict();
}
