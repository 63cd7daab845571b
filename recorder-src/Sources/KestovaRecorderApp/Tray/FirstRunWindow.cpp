#include "Tray/FirstRunWindow.h"

#include "Model/PermissionsModel.h"
#include "Model/Settings.h"
#include "SetupChecklist.h"
#include "Tray/RecorderWindow.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr int contentWidth = 460;
constexpr int inset = 20;
constexpr int rowSpacing = 12;

QLabel *textLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

enum class RowMark { satisfied, missing, neutral };

RowMark markOf(const SetupItem &item)
{
    if (item.fix)
        return RowMark::missing;
    return item.neutral ? RowMark::neutral : RowMark::satisfied;
}

// A filled circle in the text colour with a check mark, an exclamation mark
// or (nothing to do) a dash cut out of it.
QPixmap rowSymbol(RowMark mark, const QColor &colour, int size, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 16.0, size / 16.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    if (mark == RowMark::neutral) {
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(4, 7.1, 8, 1.8), 0.9, 0.9);
    } else if (mark == RowMark::satisfied) {
        QPainterPath check;
        check.moveTo(4.5, 8.3);
        check.lineTo(7, 10.8);
        check.lineTo(11.6, 5.4);
        painter.strokePath(check, QPen(Qt::black, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    } else {
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(7.1, 3.5, 1.8, 6.2), 0.9, 0.9);
        painter.drawEllipse(QRectF(7, 10.9, 2, 2));
    }
    return pixmap;
}

} // namespace

FirstRunView::FirstRunView(PermissionsModel &permissions, std::function<void()> onDone, bool trayAvailable,
                           QWidget *parent)
    : QWidget(parent), m_permissions(permissions), m_rows(new QVBoxLayout), m_done(new QPushButton(this))
{
    setFixedWidth(contentWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(rowSpacing);

    QLabel *title = textLabel(QStringLiteral("Kestova Recorder"), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 17.0 / 13.0);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);

    const QString whereToControl = trayAvailable ? QStringLiteral("from its icon in the system tray")
                                                 : QStringLiteral("from the Kestova Recorder window");
    layout->addWidget(textLabel(
        QStringLiteral("Kestova Recorder notices when a call app (Zoom, Teams, Slack, Discord, Signal, or Meet in "
                       "your browser and more) is using your microphone and records your camera and microphone "
                       "while the call lasts. It records you only \u2014 never other participants, never your "
                       "screen. You can also start and stop it ") +
            whereToControl + u'.',
        this));
    if (!trayAvailable) {
        QLabel *noTray = textLabel(RecorderWindow::noTrayExplanation(), this);
        noTray->setObjectName(QStringLiteral("noTray"));
        QFont bold = noTray->font();
        bold.setBold(true);
        noTray->setFont(bold);
        layout->addWidget(noTray);
    }

    QLabel *optional = textLabel(QStringLiteral("Optional: in an X11 (Xorg) session it can read window titles, so "
                                                "browser calls are recognised faster."),
                                 this);
    QFont calloutFont = optional->font();
    calloutFont.setPointSizeF(calloutFont.pointSizeF() * 12.0 / 13.0);
    optional->setFont(calloutFont);
    optional->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(optional);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    m_rows->setSpacing(rowSpacing);
    layout->addLayout(m_rows);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_done->setText(QStringLiteral("Done"));
    m_done->setDefault(true); // Return presses it
    connect(m_done, &QPushButton::clicked, this, [onDone = std::move(onDone)] {
        if (onDone)
            onDone();
    });
    buttons->addWidget(m_done);
    layout->addLayout(buttons);

    connect(&m_permissions, &PermissionsModel::changed, this, &FirstRunView::refreshChecklist);
    refreshChecklist();
}

void FirstRunView::refreshChecklist()
{
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item->layout();
        delete item;
    }
    const int symbolSize = fontMetrics().height();
    const QList<SetupItem> items = SetupChecklist::items(m_permissions.checklistPermissions());
    for (const SetupItem &item : items) {
        auto *row = new QWidget(this);
        row->setObjectName(item.id);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto *symbol = new QLabel(row);
        symbol->setObjectName(QStringLiteral("symbol"));
        symbol->setProperty("satisfied", !item.fix.has_value() && !item.neutral);
        symbol->setPixmap(
            rowSymbol(markOf(item), palette().color(QPalette::WindowText), symbolSize, devicePixelRatioF()));
        symbol->setAlignment(Qt::AlignTop);
        rowLayout->addWidget(symbol);
        QLabel *text = textLabel(item.fix.value_or(item.title), row);
        text->setObjectName(QStringLiteral("text"));
        rowLayout->addWidget(text, 1);
        m_rows->addWidget(row);
    }
}

FirstRunWindow::FirstRunWindow(PermissionsModel &permissions) : m_permissions(permissions) {}

FirstRunWindow::~FirstRunWindow() = default;

void FirstRunWindow::show()
{
    if (!m_window) {
        m_window = std::make_unique<QDialog>(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                          Qt::WindowCloseButtonHint);
        m_window->setWindowTitle(QStringLiteral("Kestova Recorder Setup"));
        m_view = new FirstRunView(
            m_permissions, [window = m_window.get()] { window->close(); }, m_trayAvailable, m_window.get());
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetFixedSize); // the window takes the content's size
        layout->addWidget(m_view);
        m_window->adjustSize();
        const QRect screen = m_window->screen()->availableGeometry();
        m_window->move(screen.center() - m_window->rect().center());
    } else {
        m_view->refreshChecklist();
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

bool FirstRunWindow::showOnce(Settings &settings)
{
    if (settings.hasShownFirstRunWindow())
        return false;
    settings.setHasShownFirstRunWindow(true);
    show();
    return true;
}
