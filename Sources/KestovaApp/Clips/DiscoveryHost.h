#pragma once

#include "AIError.h"
#include "Clips/FastFind.h"
#include "Recording.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

class RecordingStore;

// What automatic discovery asks of the application's model: its recordings,
// whether it is working on something, and the automatic search and render
// of one recording. Completions run on the main thread.
class DiscoveryHost : public QObject
{
    Q_OBJECT

public:
    // The number of clips found, or why the search failed. A failure whose
    // message is `FastFind::busyMessage` means another run held the recording.
    using SearchOutcome = std::variant<int, AIError, FastFind::Failure>;
    using SearchDone = std::function<void(const SearchOutcome &)>;
    // None after a render that produced its reel, else the failure text.
    using RenderDone = std::function<void(const std::optional<QString> &)>;

    using QObject::QObject;

    virtual RecordingStore *store() const = 0;
    // No recording has a run status (transcribing, searching, recovering).
    virtual bool runsEmpty() const = 0;
    virtual bool busy() const = 0;
    virtual void autoFindReels(const Recording &recording, SearchDone done) = 0;
    // `clipID` is in its normal (upper-case) form, as reel files carry it.
    virtual void autoRender(const QString &clipID, const Recording &recording, RenderDone done) = 0;
};
