#include "Platform/PulseSources.h"

#include "Platform/PulseMainLoop.h"

#include <pulse/introspect.h>
#include <pulse/proplist.h>

#include <cstring>

namespace PulseSources {

namespace {

struct Request
{
    PulseMainLoop *loop;
    Snapshot *snapshot;
};

void onSource(pa_context *, const pa_source_info *info, int eol, void *userdata)
{
    auto *request = static_cast<Request *>(userdata);
    if (eol != 0 || !info) {
        request->loop->signal();
        return;
    }
    if (info->monitor_of_sink != PA_INVALID_INDEX)
        return;
    const char *formFactor = pa_proplist_gets(info->proplist, PA_PROP_DEVICE_FORM_FACTOR);
    request->snapshot->microphones.append(CaptureDeviceInfo{
        .uniqueID = QString::fromUtf8(info->name),
        .localizedName = QString::fromUtf8(info->description ? info->description : info->name),
        .isBuiltIn = formFactor && std::strcmp(formFactor, "internal") == 0,
    });
}

void onServer(pa_context *, const pa_server_info *info, void *userdata)
{
    auto *request = static_cast<Request *>(userdata);
    if (info && info->default_source_name)
        request->snapshot->defaultSourceName = QString::fromUtf8(info->default_source_name);
    request->loop->signal();
}

} // namespace

Snapshot query(PulseMainLoop &loop)
{
    Snapshot snapshot;
    Request request{.loop = &loop, .snapshot = &snapshot};
    if (!loop.run(
            [&request](pa_context *context) { return pa_context_get_source_info_list(context, &onSource, &request); }))
        return {};
    if (!loop.run([&request](pa_context *context) { return pa_context_get_server_info(context, &onServer, &request); }))
        snapshot.defaultSourceName.clear();
    return snapshot;
}

} // namespace PulseSources
