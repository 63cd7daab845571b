#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// Who a call is with, as the detector recognised it. Stored as the "source"
// object of a recording's sidecar.
struct CallSource
{
    enum class Kind { app, browser, manual, other };

    // Display name: the family's name, the identifier of another
    // application, or "Manual".
    QString app;
    // Application id of the process that used the microphone; empty for a
    // manual recording without any microphone user.
    QString bundleID;
    Kind kind = Kind::app;
    // Host of the recognised web call site (browser calls only).
    std::optional<QString> site;
    // Family id, "other" or "manual"; never written to JSON.
    QString familyID;

    friend bool operator==(const CallSource &, const CallSource &) = default;

    // A manual recording without any microphone user.
    static CallSource manual();

    static QString kindText(Kind kind);
    static std::optional<Kind> kindFromText(const QString &text);

    // The keys of the JSON form, in the order they are written.
    static QStringList jsonKeyOrder();

    // {"app", "bundleID", "kind"[, "site"]}; the writer orders the keys
    // with jsonKeyOrder().
    QJsonObject toJson() const;

    // Requires the texts "app", "bundleID" and "kind" (one of the four kind
    // texts); "site" may be missing or null; other keys are ignored. The
    // family id is set to the bundle identifier read, because the file does
    // not keep it. On failure `whyNot` (when given) says what was wrong.
    static std::optional<CallSource> fromJson(const QJsonValue &value, QString *whyNot = nullptr);
};
