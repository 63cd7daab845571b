#include "AppUpdate.h"

namespace AppUpdate {

QString Failure::description() const
{
    switch (kind) {
    case Kind::UntrustedURL:
        return QStringLiteral("The download points at an untrusted address (") + detail +
               QStringLiteral("). Not installing.");
    case Kind::Http:
        return QStringLiteral("The download failed (HTTP ") + QString::number(status) + QStringLiteral(").");
    case Kind::MountFailed:
        return QStringLiteral("Couldn't open the update archive: ") + detail;
    case Kind::WrongBundleID:
        return QStringLiteral("The update is a different app (") + detail + QStringLiteral("). Not installing.");
    case Kind::VersionMismatch:
        return QStringLiteral("The update contains version ") + detail +
               QStringLiteral(", not the one announced. Not installing.");
    case Kind::SignatureInvalid:
        return QStringLiteral("The update's code signature is invalid (") + detail +
               QStringLiteral("). Not installing.");
    case Kind::IdentityMismatch:
        return QStringLiteral("The update isn't signed by the same developer as this app (") + detail +
               QStringLiteral("). Not installing.");
    case Kind::NotWritable:
        return QStringLiteral("Can't write to ") + detail + QStringLiteral(". Install the update manually.");
    case Kind::StagingFailed:
        return QStringLiteral("Couldn't prepare the update: ") + detail;
    case Kind::MissingChecksum:
        return QStringLiteral("The update has no checksum published, so it can't be verified. Not installing.");
    case Kind::SizeMismatch:
        return QStringLiteral("The downloaded file has the wrong size. Not installing.");
    case Kind::ChecksumMismatch:
        return QStringLiteral("The downloaded file doesn't match its checksum. Not installing.");
    case Kind::AppNotFound:
        return QStringLiteral("The update archive doesn't contain the app.");
    case Kind::UnsignedCurrentApp:
        return QStringLiteral(
            "This copy of the app has no stable signature, so updates can't be verified. Install manually.");
    case Kind::System:
        return detail;
    }
    return detail;
}

} // namespace AppUpdate
