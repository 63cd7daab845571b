#pragma once

#include "Rendering/VideoStyle.h"
#include "State/Workspace.h"

#include <QObject>
#include <QString>

#include <optional>

// The video style screen's model: the style keys of editing.json, saved at
// every change, and the cutting rules of editing.md, saved on request. Reads
// both files once, when created. Main thread; file work is synchronous.
class VideoStyleModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(VideoStyle style READ style WRITE setStyle NOTIFY styleChanged)
    Q_PROPERTY(QString rules READ rules WRITE setRules NOTIFY rulesChanged)
    Q_PROPERTY(QString savedRules READ savedRules NOTIFY savedRulesChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    // `bundle` is the resource bundle folder, for the default rules.
    explicit VideoStyleModel(std::optional<QString> bundle = Workspace::resourceBundle(), QObject *parent = nullptr);

    // editing.md of the bundle's workspace template, else "# Editing rules\n".
    static QString defaultRules(const std::optional<QString> &bundle = Workspace::resourceBundle());

    const VideoStyle &style() const { return m_style; }
    // A different style is saved into editing.json at once, with the name of
    // the preset it matches; an equal one changes nothing. Only the keys
    // (and fields of a key's object) that differ from the style before are
    // written, so two screens open at once don't undo each other's changes.
    void setStyle(const VideoStyle &style);
    // The default style, every key of it written (Reset to defaults).
    void resetStyle();

    const QString &rules() const { return m_rules; }
    void setRules(const QString &rules);
    const QString &savedRules() const { return m_savedRules; }
    // The last failed save; empty when none.
    const QString &error() const { return m_error; }

    // Writes the rules to editing.md whole and atomically.
    Q_INVOKABLE void saveRules();

Q_SIGNALS:
    void styleChanged();
    void rulesChanged();
    void savedRulesChanged();
    void errorChanged();

private:
    // Writes the style's keys; with `before`, only those that changed.
    void saveStyle(const VideoStyle *before);
    void setError(const QString &error);

    VideoStyle m_style;
    QString m_rules;
    QString m_savedRules;
    QString m_error;
};
