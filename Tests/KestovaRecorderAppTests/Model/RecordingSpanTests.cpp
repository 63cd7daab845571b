// The times a recording's sidecar gives against what its file holds, for a
// call recorded by the real program on a machine busy with other work.

#include "SidecarStore.h"

#include "QtPrinters.h"
#include "RecorderProgram.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stop_token>
#include <thread>
#include <variant>
#include <vector>

namespace {

// Twice as many spinning threads as the machine has cores, until the load
// goes out of scope.
class BusyMachine
{
public:
    BusyMachine()
    {
        const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < 2 * cores; ++i)
            m_threads.emplace_back([](const std::stop_token &stop) {
                while (!stop.stop_requested()) {
                }
            });
    }

private:
    std::vector<std::jthread> m_threads;
};

class RecordingSpan : public RecorderProgram
{
};

// The finished sidecar at `path`; none while it is still recording.
std::optional<Sidecar> finishedSidecar(const QString &path)
{
    const auto read = SidecarStore::read(path);
    if (const Sidecar *sidecar = std::get_if<Sidecar>(&read); sidecar && sidecar->endedAt)
        return *sidecar;
    return std::nullopt;
}

// Opening the devices and encoders, and stopping and converting the file,
// take seconds on a busy machine; the sidecar's start and end must not
// count them, or every recording looks seconds shorter than its call.
TEST_F(RecordingSpan, EachKeptFileHoldsItsSidecarsStartToEndUnderLoad)
{
    const BusyMachine load;
    ChildProcess recorder;
    ASSERT_TRUE(recorder.start(QStringLiteral(KESTOVA_RECORDER_EXECUTABLE), {}, environment()));
    ChildProcess call;
    ASSERT_TRUE(startCall(call));
    ASSERT_TRUE(waitForRecorded(folder(), 10.0, [&] { return !recorder.running(); }));
    ASSERT_TRUE(recorder.running());

    // The call ends; once it has been gone for a while the recorder stops
    // and keeps the recording. A part that broke off before (a stall on a
    // machine this busy) was finished on its own, and is judged the same.
    call.stop();
    const auto allKept = [&] {
        if (!recorderLog().contains(u" call ended: ") ||
            !QDir(folder()).entryList({QStringLiteral("*.mov")}, QDir::Files).isEmpty())
            return false;
        const QStringList names = sidecars();
        return std::all_of(names.cbegin(), names.cend(),
                           [&](const QString &name) { return finishedSidecar(folder() + u'/' + name).has_value(); });
    };
    ASSERT_TRUE(waitFor([&] { return allKept() || !recorder.running(); }, 120000)) << recorderLog().toStdString();
    ASSERT_TRUE(recorder.running()) << recorderLog().toStdString();

    for (const QString &name : sidecars()) {
        const std::optional<Sidecar> sidecar = finishedSidecar(folder() + u'/' + name);
        ASSERT_TRUE(sidecar.has_value()) << name.toStdString();
        const auto media = readMedia(folder() + u'/' + name.chopped(5) + QStringLiteral(".mp4"));
        ASSERT_TRUE(media) << name.toStdString() << "\n" << recorderLog().toStdString();
        // The sidecar keeps whole seconds, so each of its ends may be most
        // of a second off the capture's.
        const double span = double(sidecar->startedAt.msecsTo(*sidecar->endedAt)) / 1000.0;
        EXPECT_NEAR(media->durationSeconds, span, 1.5) << name.toStdString() << "\n" << recorderLog().toStdString();
    }
}

} // namespace
