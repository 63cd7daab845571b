#pragma once

#include "UserDefaults.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The banner for a preferences folder the program can't write (as after a
// first start with sudo left it root's), shown over the wizard and the main
// window: which folder, the system's reason, that what the user chooses
// holds only until the program quits (the preferences keep it for the
// session), and what gives the folder back, with a command to copy where
// one does. Preferences that can't be read are the damaged-files banner's.
// Looked at again now and then while it shows, or while the file can't be
// read (the folder may refuse behind it): once the folder can be written,
// what the session kept is written at once and the banner goes. Once read
// the user may close it for the session (`dismiss`); it comes back when
// what it says changes (another folder or reason), and at the next start
// while the folder still refuses. Main thread.
class UnwritablePreferencesBannerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the program's one banner, from App")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString sentence READ sentence NOTIFY changed)
    Q_PROPERTY(QString fix READ fix NOTIFY changed)
    Q_PROPERTY(QString command READ command NOTIFY changed)

public:
    static constexpr int recheckMilliseconds = 5000;

    // What the banner says of a folder that refuses changes.
    struct Text
    {
        QString sentence;
        QString fix;
        QString command; // a shell command line; empty where none helps
        bool operator==(const Text &) const = default;
    };

    // Looks at the folder of `defaults` at once.
    explicit UnwritablePreferencesBannerModel(UserDefaults defaults, QObject *parent = nullptr);

    // `ownedByUser`: the folder is the user's own (only its mode stands in
    // the way); `user`: the user's login name.
    static Text text(const UserDefaults::Unwritable &unwritable, bool ownedByUser, const QString &user);

    bool shown() const { return m_unwritable.has_value() && !m_dismissed; }
    QString title() const;
    QString sentence() const { return m_text.sentence; }
    QString fix() const { return m_text.fix; }
    QString command() const { return m_text.command; }
    // The command, to the clipboard.
    Q_INVOKABLE void copyCommand() const;
    // Closed by the user: not shown again this session while the folder
    // refuses as it does now.
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void changed();

private:
    void look();

    const UserDefaults m_defaults;
    std::optional<UserDefaults::Unwritable> m_unwritable;
    Text m_text;
    bool m_dismissed = false;
    QTimer m_recheck;
};
