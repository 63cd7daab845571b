#pragma once

#include "Publishing/BufferAPI.h"
#include "Publishing/PublishingEndpoints.h"
#include "State/AppState.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class HttpClient;
class Keychain;
class Onboarding;

// The Buffer step of the wizard and of the settings window: the pasted key,
// the account's channels fetched with it, the channels ticked for reels
// and their saving. The key is kept in the keyring once Buffer accepted it;
// the choice goes to channels.json and settings.json. Main thread; the
// fetch runs on a worker.
class BufferStepModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by App.newBufferStep()")
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // One map per channel in Buffer's order: id, name, detail (the service
    // as Buffer wrote it, capitalised, and " · disconnected"), symbol, checked.
    Q_PROPERTY(QVariantList channels READ channelRows NOTIFY changed)
    Q_PROPERTY(bool saved READ saved NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(QString savedText READ savedText NOTIFY changed)
    Q_PROPERTY(QString connectLabel READ connectLabel NOTIFY changed)
    Q_PROPERTY(bool canConnect READ canConnect NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(bool temporaryHosting READ temporaryHosting CONSTANT)
    Q_PROPERTY(bool inSettings READ inSettings CONSTANT)

public:
    static QString keyName() { return QStringLiteral("buffer.apiKey"); }
    static QString noChannelsText()
    {
        return QStringLiteral("Buffer connected, but no channels were found. Add one in Buffer, then Reconnect.");
    }
    static QString keyNotKeptText()
    {
        return QStringLiteral("Buffer connected, but your keyring didn't keep the key. Unlock it and press Reconnect.");
    }

    struct Services
    {
        Keychain *keychain = nullptr; // required
        HttpClient *client = nullptr; // required
        PublishingEndpoints endpoints{};
        AppState state{};
        QString workspaceRoot{}; // where settings.json is read
        bool temporaryHosting = false;
        Onboarding *onboarding = nullptr; // the skip's; none in the settings window
    };

    // Starts from the stored key, no channels and nothing ticked.
    BufferStepModel(Services services, bool inSettings, QObject *parent = nullptr);

    QString key() const { return m_key; }
    void setKey(const QString &key);
    bool busy() const { return m_busy; }
    QString error() const { return m_error; }
    const QList<BufferAPI::Channel> &channels() const { return m_channels; }
    QSet<QString> selected() const { return m_selected; }
    QVariantList channelRows() const;
    bool saved() const { return m_saved; }
    bool ready() const { return m_ready; }
    QString savedText() const;
    QString connectLabel() const;
    bool canConnect() const { return !m_busy && !m_key.isEmpty(); }
    bool canSave() const { return !m_selected.isEmpty(); }
    bool temporaryHosting() const { return m_services.temporaryHosting; }
    bool inSettings() const { return m_inSettings; }

    // The page came on screen: a saved choice makes the step ready at once.
    Q_INVOKABLE void appear();
    // Fetches the channels with the trimmed key; nothing while a fetch runs
    // or when the key is blank.
    Q_INVOKABLE void connect();
    // Ticks or unticks a channel; any change must be saved again.
    Q_INVOKABLE void setChecked(const QString &id, bool checked);
    Q_INVOKABLE void save();
    // "Skip — I'll post manually": the wizard's step counts as done. Only
    // in the wizard; in the settings window it would mark whichever wizard
    // step happens to be current.
    Q_INVOKABLE void skip();

    // The channels ticked for a fresh list: the saved ones Buffer still
    // lists, else those on an enabled platform of settings.json's
    // "platforms" (every connected one when none is enabled).
    static QSet<QString> preselection(const QList<BufferAPI::Channel> &fetched, const QSet<QString> &savedIds,
                                      const QJsonObject &settings);
    // The row icon's symbol name for a service.
    static QString symbol(const QString &service);

Q_SIGNALS:
    void changed();

private:
    using Fetched = Outcome<QList<BufferAPI::Channel>, BufferAPI::Failure>;
    void fetched(const QString &key, const Fetched &outcome);
    QSet<QString> savedIds() const;

    const Services m_services;
    const bool m_inSettings;
    QString m_key;
    bool m_busy = false;
    QString m_error;
    QList<BufferAPI::Channel> m_channels;
    QSet<QString> m_selected;
    bool m_saved = false;
    bool m_ready = false;
};
