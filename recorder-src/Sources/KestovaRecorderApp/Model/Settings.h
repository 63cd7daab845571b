#pragma once

#include "UserDefaults.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

// The recorder's five preferences, read once from its user defaults and
// written back at every assignment (also when the value did not change).
// An assignment takes effect once it is saved: one that can't be saved
// leaves the stored value in place (its change signal still comes, so that a
// control the user flipped goes back) and saveProblem() says why, until an
// assignment is saved. One refused only because the preferences folder can't
// be written holds for the session, as the preferences keep it, and is
// saved once the folder can be (with the next save, or at quit); the
// sentence still says it isn't saved yet. Main thread only.
class Settings : public QObject
{
    Q_OBJECT

public:
    explicit Settings(UserDefaults defaults, QObject *parent = nullptr);

    // The unique id of the chosen camera / microphone; absent: no choice.
    std::optional<QString> preferredVideoDeviceID() const { return m_preferredVideoDeviceID; }
    void setPreferredVideoDeviceID(const std::optional<QString> &id);
    std::optional<QString> preferredAudioDeviceID() const { return m_preferredAudioDeviceID; }
    void setPreferredAudioDeviceID(const std::optional<QString> &id);

    bool hasShownFirstRunWindow() const { return m_hasShownFirstRunWindow; }
    void setHasShownFirstRunWindow(bool shown);

    // Call families whose calls are not recorded automatically.
    QSet<QString> disabledCallFamilies() const { return m_disabledCallFamilies; }
    void setDisabledCallFamilies(const QSet<QString> &families);

    // Ask through a notification before recording a detected call.
    bool askBeforeRecording() const { return m_askBeforeRecording; }
    void setAskBeforeRecording(bool ask);

    // The sentence for the last assignment that could not be saved; absent
    // once one is.
    std::optional<QString> saveProblem() const { return m_saveProblem; }

    const UserDefaults &defaults() const { return m_defaults; }

Q_SIGNALS:
    void preferredVideoDeviceIDChanged();
    void preferredAudioDeviceIDChanged();
    void hasShownFirstRunWindowChanged();
    void disabledCallFamiliesChanged();
    void askBeforeRecordingChanged();
    void saveProblemChanged();

private:
    // Writes `value` under `key`; true when it takes effect: saved, or kept
    // for the session over a folder that can't be written.
    bool save(const QString &key, const QJsonValue &value);

    UserDefaults m_defaults;
    std::optional<QString> m_preferredVideoDeviceID;
    std::optional<QString> m_preferredAudioDeviceID;
    bool m_hasShownFirstRunWindow = false;
    QSet<QString> m_disabledCallFamilies;
    bool m_askBeforeRecording = false;
    std::optional<QString> m_saveProblem;
};
