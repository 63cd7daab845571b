#pragma once

#include "Updates/UpdateCenter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The main window's update banner: what the update centre has on offer,
// how its installation goes, and the buttons that drive it. It shows
// nothing without a release, or for an offer the user put off with "Later";
// a failure shows even then. During the download, the preparation and the
// relaunch it has no buttons. Main thread.
class UpdateBannerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
    Q_PROPERTY(Status status READ status NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    Q_PROPERTY(bool showsLater READ showsLater NOTIFY changed)
    // "Update now", "Try again" or empty.
    Q_PROPERTY(QString primaryText READ primaryText NOTIFY changed)
    Q_PROPERTY(bool showsCancel READ showsCancel NOTIFY changed)
    // In place of the primary button when this copy can't be changed.
    Q_PROPERTY(QString blockedText READ blockedText NOTIFY changed)

public:
    // The line under the headline.
    enum class Status { None, Waiting, Downloading, Preparing, Relaunching, Failed };
    Q_ENUM(Status)

    explicit UpdateBannerModel(UpdateCenter *center, QObject *parent = nullptr);

    bool shown() const;
    QString headline() const;
    QString notes() const;
    Status status() const;
    QString statusText() const;
    double fraction() const;
    bool showsLater() const;
    QString primaryText() const;
    bool showsCancel() const;
    QString blockedText() const;

    // The whole percentage of a download fraction (0.999 is 99).
    static int percent(double fraction);

    Q_INVOKABLE void later();
    Q_INVOKABLE void primary();
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void changed();

private:
    UpdateCenter::Phase phase() const;
    bool offers() const;

    QPointer<UpdateCenter> m_center;
};
