#include "Model/PermissionsModel.h"

#include <gtest/gtest.h>

namespace {

struct Machine
{
    DeviceAccess camera = DeviceAccess::unknown;
    DeviceAccess microphone = DeviceAccess::unknown;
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

TEST(PermissionsModel, AccessStartsUnknownFollowsEveryRefreshAndKeepsTheLastAnswer)
{
    Machine machine{.camera = DeviceAccess::granted, .microphone = DeviceAccess::granted};
    PermissionsModel model(machine.probesOf());
    EXPECT_FALSE(model.cameraAuthorized());
    EXPECT_EQ(model.microphoneAccess(), DeviceAccess::unknown);
    EXPECT_EQ(machine.probes, 0) << "nothing is probed before the first refresh";

    int published = 0;
    QObject::connect(&model, &PermissionsModel::changed, [&] { ++published; });
    model.refresh();
    EXPECT_TRUE(model.cameraAuthorized());
    EXPECT_TRUE(model.microphoneAuthorized());

    machine.camera = DeviceAccess::denied; // its node locked away
    model.requestCameraAndMicrophone();
    EXPECT_FALSE(model.cameraAuthorized());
    EXPECT_TRUE(model.microphoneAuthorized());
    model.refresh();
    EXPECT_EQ(published, 2) << "published only when access changed";

    // A sound server that does not answer tells nothing new.
    machine.microphone = DeviceAccess::unknown;
    model.refresh();
    EXPECT_EQ(model.microphoneAccess(), DeviceAccess::granted);
    EXPECT_EQ(published, 2);
}

TEST(PermissionsModel, OnlyDeniedDevicesAndAMissingSoundServerAreProblems)
{
    struct Case
    {
        Machine machine;
        bool problem;
    };
    const Case cases[] = {
        {{.camera = DeviceAccess::granted, .microphone = DeviceAccess::granted, .windowTitles = true}, false},
        {{.camera = DeviceAccess::granted, .microphone = DeviceAccess::granted, .windowTitles = false}, false},
        {{.camera = DeviceAccess::notFound, .microphone = DeviceAccess::notFound, .windowTitles = false}, false},
        {{.camera = DeviceAccess::unknown, .microphone = DeviceAccess::unknown, .windowTitles = false}, false},
        {{.camera = DeviceAccess::denied, .microphone = DeviceAccess::granted, .windowTitles = true}, true},
        {{.camera = DeviceAccess::granted, .microphone = DeviceAccess::denied, .windowTitles = true}, true},
        {{.camera = DeviceAccess::notFound, .microphone = DeviceAccess::noSoundServer, .windowTitles = true}, true},
    };
    for (Case c : cases) {
        PermissionsModel model(c.machine.probesOf());
        model.refresh();
        EXPECT_EQ(model.hasProblem(), c.problem) << int(c.machine.camera) << int(c.machine.microphone);
        EXPECT_EQ(model.windowTitlesAllowed(), c.machine.windowTitles);
    }
}

} // namespace
