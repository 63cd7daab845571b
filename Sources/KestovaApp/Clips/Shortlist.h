#pragma once

#include "HookFields.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The typed view of a recording's jobs/<stem>/shortlist.json, the clips a
// search proposed. The pipeline's finish step writes the file; the
// application only reads it, strictly: a required key missing or any key of
// the wrong type makes the whole file unreadable.
struct Shortlist
{
    struct Clip
    {
        struct Spec
        {
            std::optional<QString> templateID{}; // "template"
            std::optional<QString> look{};

            bool operator==(const Spec &) const = default;
        };

        QString id{};
        QString title{};
        std::optional<QString> tier{};
        std::optional<double> start{}; // seconds in the recording
        std::optional<double> end{};
        std::optional<double> length{};
        std::optional<QString> description{};
        std::optional<QString> point{};
        std::optional<QString> caption{};
        std::optional<bool> recommended{};
        std::optional<QStringList> flags{};
        std::optional<QString> templateID{}; // "template", proposed by the search
        std::optional<QString> templateReason{};
        std::optional<Spec> spec{};
        // The hook of the clip's own id as `HookFields::byID` reads it; set
        // by `load`, whatever the file's "hookInfo" held.
        std::optional<HookFields> hookInfo{};

        bool operator==(const Clip &) const = default;

        // The template the clip proposes: "template", else the template of
        // its render entry, else its look; older look names mapped to templates.
        std::optional<QString> proposedTemplate() const;
        // "13 s": the length, else end minus start, rounded half away from
        // zero; none without a positive span or for a value out of range.
        std::optional<QString> lengthLabel() const;
    };

    std::optional<QString> recording{};
    std::optional<QString> createdAt{}; // as written
    QList<Clip> clips{};
    std::optional<QStringList> unusable{};
    std::optional<QString> notes{};

    bool operator==(const Shortlist &) const = default;

    static std::optional<Shortlist> decode(const QByteArray &bytes);

    // <workspace>/jobs/<stem>/shortlist.json read now, with each clip's hook
    // fields; none when the stem is not one safe name or the file is missing
    // or unreadable.
    static std::optional<Shortlist> load(const QString &stem, const QString &workspace);
    static QString path(const QString &stem, const QString &workspace);

    // The clip ids of the recording's reel files, as the names carry them.
    static QSet<QString> renderedIDs(const QString &stem, const QString &workspace);

    // Whether a chat text holds a shortlist written as text: a "## shortlist"
    // heading or a table row whose first cell is one upper-case letter.
    static bool looksLikeShortlist(const QString &text);
};
