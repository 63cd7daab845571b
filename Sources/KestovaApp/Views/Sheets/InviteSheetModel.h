#pragma once

#include "Account/ReferralCenter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The invite sheet: up to ten addresses, an optional note and the sender's
// name go to the account service; the sheet then lists each address's
// outcome and keeps in its field only the addresses that were not sent.
// Below, the personal link with a copy button. A new model for each
// showing; nothing of it is stored. Main thread.
class InviteSheetModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ReferralCenter *center READ center WRITE setCenter NOTIFY centerChanged)
    Q_PROPERTY(QString emails READ emails WRITE setEmails NOTIFY formChanged)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY formChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY formChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(QVariantList results READ results NOTIFY stateChanged)
    Q_PROPERTY(bool copied READ copied NOTIFY stateChanged)
    Q_PROPERTY(QString checkLine READ checkLine NOTIFY formChanged)
    Q_PROPERTY(bool checkLineIsWarning READ checkLineIsWarning NOTIFY formChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY stateChanged)
    Q_PROPERTY(QString closeText READ closeText NOTIFY stateChanged)
    Q_PROPERTY(bool hasLink READ hasLink NOTIFY linkChanged)
    Q_PROPERTY(QString link READ link NOTIFY linkChanged)
    Q_PROPERTY(QString linkNote READ linkNote NOTIFY linkChanged)

public:
    static inline const QString placeholder = QStringLiteral("ana@example.com, ben@example.com");

    explicit InviteSheetModel(QObject *parent = nullptr);
    ~InviteSheetModel() override;

    ReferralCenter *center() const { return m_center; }
    void setCenter(ReferralCenter *center);

    QString emails() const { return m_emails; }
    void setEmails(const QString &emails);
    QString note() const { return m_note; }
    void setNote(const QString &note);
    QString name() const { return m_name; }
    void setName(const QString &name);

    bool busy() const { return m_busy; }
    QString error() const { return m_error.value_or(QString()); }
    // Each {"email", "label", "sent"}, in the order returned.
    QVariantList results() const;
    const QList<ReferralCenter::Result> &resultList() const { return m_results; }
    bool copied() const { return m_copied; }
    QString checkLine() const;
    bool checkLineIsWarning() const;
    bool canSend() const;
    QString closeText() const;
    bool hasLink() const;
    QString link() const;
    QString linkNote() const;

    // The sheet came on screen: loads the status when none is known, then
    // fills an empty name from it.
    Q_INVOKABLE void shown();
    Q_INVOKABLE void send();
    Q_INVOKABLE void copyLink();

Q_SIGNALS:
    void centerChanged();
    void formChanged();
    void stateChanged();
    void linkChanged();

private:
    void fillName();
    void setBusy(bool busy);

    QPointer<ReferralCenter> m_center;
    QString m_emails;
    QString m_note;
    QString m_name;
    bool m_busy = false;
    std::optional<QString> m_error;
    QList<ReferralCenter::Result> m_results;
    bool m_copied = false;
};
