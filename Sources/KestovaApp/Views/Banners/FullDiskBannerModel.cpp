#include "Views/Banners/FullDiskBannerModel.h"

#include "FullDisk.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcFullDisk, "kestova.fulldisk")

} // namespace

FullDiskBannerModel::FullDiskBannerModel(QString folder, QObject *parent) : QObject(parent), m_folder(std::move(folder))
{
    connect(&m_recheck, &QTimer::timeout, this, &FullDiskBannerModel::look);
    look();
    m_recheck.start();
}

QString FullDiskBannerModel::sentence() const
{
    return m_full ? KVSupport::FullDisk::sentence(m_full->disk) : QString();
}

void FullDiskBannerModel::look()
{
    const std::optional<DiskRoom> room = DiskRoom::of(m_folder);
    // A disk that can't be asked is not called full.
    const std::optional<DiskRoom> full = room && room->full() ? room : std::nullopt;
    m_recheck.setInterval(full ? recheckMilliseconds : roomyRecheckMilliseconds);
    if (full.has_value() == m_full.has_value() && (!full || full->disk == m_full->disk))
        return;
    m_full = full;
    if (m_full)
        qCWarning(lcFullDisk).noquote() << sentence();
    else
        qCInfo(lcFullDisk) << "the disk has room again";
    Q_EMIT changed();
}
