#include "Model/PermissionsModel.h"

#include <gtest/gtest.h>

namespace {

struct Machine
{
    bool camera = false;
    bool microphone = false;
    bool windowTitles = false;
    int probes = 0;

    PermissionProbes probesOf()
    {
        return {.camera =
                    [this] {
                        ++probes;
                        return camera;
                    },
                .microphone =
                    [this] {
                        ++probes;
                        return microphone;
                    },
                .windowTitles = [this] { return windowTitles; }};
    }
};

TEST(PermissionsModel, FlagsStartFalseAndFollowEveryRefresh)
{
    Machine machine{.camera = true, .microphone = true};
    PermissionsModel model(machine.probesOf());
    EXPECT_FALSE(model.cameraAuthorized());
    EXPECT_FALSE(model.microphoneAuthorized());
    EXPECT_EQ(machine.probes, 0) << "nothing is probed before the first refresh";

    int published = 0;
    QObject::connect(&model, &PermissionsModel::changed, [&] { ++published; });
    model.refresh();
    EXPECT_TRUE(model.cameraAuthorized());
    EXPECT_TRUE(model.microphoneAuthorized());

    machine.camera = false; // camera unplugged or its node locked away
    model.requestCameraAndMicrophone();
    EXPECT_FALSE(model.cameraAuthorized());
    EXPECT_TRUE(model.microphoneAuthorized());
    model.refresh();
    EXPECT_EQ(published, 2) << "published only when a flag changed";
}

TEST(PermissionsModel, OnlyCameraAndMicrophoneAreProblems)
{
    struct Case
    {
        Machine machine;
        bool problem;
    };
    const Case cases[] = {
        {{.camera = true, .microphone = true, .windowTitles = true}, false},
        {{.camera = true, .microphone = true, .windowTitles = false}, false},
        {{.camera = false, .microphone = true, .windowTitles = true}, true},
        {{.camera = true, .microphone = false, .windowTitles = true}, true},
    };
    for (Case c : cases) {
        PermissionsModel model(c.machine.probesOf());
        model.refresh();
        EXPECT_EQ(model.hasProblem(), c.problem) << c.machine.camera << c.machine.microphone << c.machine.windowTitles;
        EXPECT_EQ(model.windowTitlesAllowed(), c.machine.windowTitles);
    }
}

} // namespace
