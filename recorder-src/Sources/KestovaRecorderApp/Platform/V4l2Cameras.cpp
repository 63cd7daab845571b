#include "Platform/V4l2Cameras.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace V4l2Cameras {

namespace {

// One open V4L2 node, closed with its owner.
class Node
{
public:
    explicit Node(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC)),
          m_error(m_fd < 0 ? errno : 0)
    {
    }
    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;
    ~Node()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool isOpen() const { return m_fd >= 0; }
    // Why the node did not open.
    int openError() const { return m_error; }

    template <typename T> bool query(unsigned long request, T *value) const
    {
        int result;
        do
            result = ::ioctl(m_fd, request, value);
        while (result < 0 && errno == EINTR);
        return result == 0;
    }

private:
    int m_fd;
    int m_error;
};

QString text(const __u8 *bytes, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(bytes),
                             qsizetype(strnlen(reinterpret_cast<const char *>(bytes), size)));
}

// Built into the machine: a camera on the platform or PCI bus (laptop image
// processors), or a USB camera on a port the firmware marks as fixed.
bool isBuiltIn(const QString &busInfo, const QString &nodeName)
{
    if (busInfo.startsWith(u"platform:") || busInfo.startsWith(u"PCI:", Qt::CaseInsensitive))
        return true;
    if (!busInfo.startsWith(u"usb-"))
        return false;
    // The node's device is a USB interface; its parent is the USB device.
    QFile removable(QStringLiteral("/sys/class/video4linux/%1/device/../removable").arg(nodeName));
    return removable.open(QIODevice::ReadOnly) && removable.readAll().trimmed() == "fixed";
}

QString stableIdFor(const QString &nodePath)
{
    const QDir byId(QStringLiteral("/dev/v4l/by-id"));
    const QFileInfoList links = byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &link : links)
        if (link.isSymLink() && link.canonicalFilePath() == nodePath)
            return link.absoluteFilePath();
    return nodePath;
}

} // namespace

Scan discover()
{
    static const QRegularExpression nodeName(QStringLiteral("^video(\\d+)$"));
    QList<std::pair<int, QString>> nodes;
    const QStringList entries = QDir(QStringLiteral("/dev")).entryList(QDir::System | QDir::Files);
    for (const QString &entry : entries)
        if (const auto match = nodeName.match(entry); match.hasMatch())
            nodes.append({match.captured(1).toInt(), entry});
    std::sort(nodes.begin(), nodes.end());

    Scan scan;
    for (const auto &[number, name] : nodes) {
        const QString path = QStringLiteral("/dev/") + name;
        const Node node(path);
        if (!node.isOpen()) {
            const int error = node.openError();
            if (error == EACCES || error == EPERM || error == EBUSY)
                ++scan.refusedNodes;
            continue;
        }
        v4l2_capability capability{};
        if (!node.query(VIDIOC_QUERYCAP, &capability))
            continue;
        const __u32 caps =
            (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
        if (!(caps & V4L2_CAP_VIDEO_CAPTURE))
            continue;
        const QString busInfo = text(capability.bus_info, sizeof capability.bus_info);
        scan.cameras.append(CaptureDeviceInfo{.uniqueID = stableIdFor(path),
                                              .localizedName = text(capability.card, sizeof capability.card),
                                              .isBuiltIn = isBuiltIn(busInfo, name)});
    }
    return scan;
}

std::optional<Mode> bestMode(const QString &devicePath)
{
    const Node node(devicePath);
    if (!node.isOpen())
        return std::nullopt;

    constexpr qint64 wanted = 1920LL * 1080;
    std::optional<Mode> best;
    qint64 bestDistance = 0;
    bool bestCompressed = false;
    for (__u32 formatIndex = 0;; ++formatIndex) {
        v4l2_fmtdesc format{};
        format.index = formatIndex;
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (!node.query(VIDIOC_ENUM_FMT, &format))
            break;
        QString name;
        switch (format.pixelformat) {
        case V4L2_PIX_FMT_MJPEG:
            name = QStringLiteral("mjpeg");
            break;
        case V4L2_PIX_FMT_YUYV:
            name = QStringLiteral("yuyv422");
            break;
        case V4L2_PIX_FMT_NV12:
            name = QStringLiteral("nv12");
            break;
        default:
            continue; // a format the capture does not convert
        }
        const bool compressed = format.flags & V4L2_FMT_FLAG_COMPRESSED;
        for (__u32 sizeIndex = 0;; ++sizeIndex) {
            v4l2_frmsizeenum size{};
            size.index = sizeIndex;
            size.pixel_format = format.pixelformat;
            if (!node.query(VIDIOC_ENUM_FRAMESIZES, &size))
                break;
            QSize frame;
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE)
                frame = QSize(int(size.discrete.width), int(size.discrete.height));
            else // a range: the nearest it can do to 1080p within its limits
                frame = QSize(int(std::clamp<__u32>(1920, size.stepwise.min_width, size.stepwise.max_width)),
                              int(std::clamp<__u32>(1080, size.stepwise.min_height, size.stepwise.max_height)));
            const qint64 distance = std::llabs(qint64(frame.width()) * frame.height() - wanted);
            const bool better =
                !best || distance < bestDistance || (distance == bestDistance && compressed && !bestCompressed);
            if (!better)
                continue;
            v4l2_frmivalenum interval{};
            interval.pixel_format = format.pixelformat;
            interval.width = __u32(frame.width());
            interval.height = __u32(frame.height());
            bool offers30 = false;
            for (interval.index = 0; node.query(VIDIOC_ENUM_FRAMEINTERVALS, &interval); ++interval.index) {
                if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
                    offers30 = offers30 || interval.discrete.numerator * 30 == interval.discrete.denominator;
                } else {
                    // A range of intervals: 1/30 s lies between the shortest and longest.
                    const double shortest = double(interval.stepwise.min.numerator) / interval.stepwise.min.denominator;
                    const double longest = double(interval.stepwise.max.numerator) / interval.stepwise.max.denominator;
                    offers30 = shortest <= 1.0 / 30 && longest >= 1.0 / 30;
                    break;
                }
            }
            best = Mode{.inputFormat = name, .size = frame, .offers30fps = offers30};
            bestDistance = distance;
            bestCompressed = compressed;
        }
    }
    return best;
}

} // namespace V4l2Cameras
