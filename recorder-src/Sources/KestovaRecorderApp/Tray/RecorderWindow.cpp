#include "Tray/RecorderWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *textLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

RecorderWindow::RecorderWindow(MenuContent &content, QMenu &menu, QWidget *parent)
    : QWidget(parent, Qt::Window), m_content(content), m_status(textLabel(QString(), this)),
      m_warning(textLabel(QString(), this))
{
    setWindowTitle(QStringLiteral("Kestova Recorder"));
    setFixedWidth(460);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(textLabel(noTrayExplanation(), this));
    QFont statusFont = m_status->font();
    statusFont.setBold(true);
    m_status->setFont(statusFont);
    m_status->setObjectName(QStringLiteral("status"));
    layout->addWidget(m_status);
    layout->addWidget(m_warning);

    m_record = actionButton(QStringLiteral("Record now"), MenuAction::Kind::recordNow);
    m_stop = actionButton(QStringLiteral("Stop recording"), MenuAction::Kind::stopRecording);
    m_discard = actionButton(QStringLiteral("Stop and Discard"), MenuAction::Kind::stopAndDiscard);
    m_quit = actionButton(QStringLiteral("Quit Kestova Recorder"), MenuAction::Kind::quit);
    auto *more = new QPushButton(QStringLiteral("Menu"), this);
    more->setMenu(&menu);

    // The recording's buttons on a row of their own, the menu and quitting
    // on the next: two recording buttons beside them would squeeze "Quit
    // Kestova Recorder" at the window's fixed width.
    auto *recording = new QHBoxLayout;
    for (QPushButton *button : {m_record, m_stop, m_discard})
        recording->addWidget(button);
    recording->addStretch();
    layout->addLayout(recording);
    auto *program = new QHBoxLayout;
    program->addStretch();
    program->addWidget(more);
    program->addWidget(m_quit);
    layout->addLayout(program);
    fitHeight();
}

void RecorderWindow::fitHeight()
{
    // A window's layout sizes it by its labels' one-line hints: the wrapped
    // texts need the height they take at the window's fixed width.
    layout()->activate();
    setFixedHeight(heightForWidth(width()));
}

QString RecorderWindow::noTrayExplanation()
{
    return QStringLiteral("This desktop shows no tray icons, so Kestova Recorder has no icon to click. On GNOME, "
                          "install the \"AppIndicator and KStatusNotifierItem Support\" extension (Debian package "
                          "gnome-shell-extension-appindicator), turn it on in Extensions and log in again. Until "
                          "then, the Kestova Recorder window starts and stops recordings and quits.");
}

QString RecorderWindow::noTrayNotification()
{
    return QStringLiteral("Kestova Recorder is running, but this desktop shows no tray icons. On GNOME, turn on "
                          "the AppIndicator extension (gnome-shell-extension-appindicator); until then, use the "
                          "Kestova Recorder window.");
}

QPushButton *RecorderWindow::actionButton(const QString &title, MenuAction::Kind action)
{
    auto *button = new QPushButton(title, this);
    connect(button, &QPushButton::clicked, this,
            [this, action] { m_content.perform({.kind = action, .argument = std::nullopt}); });
    return button;
}

void RecorderWindow::refresh(const MenuInputs &inputs)
{
    m_status->setText(MenuBarIconStateMapper::statusLine(inputs.iconState(), inputs.statusLine));
    m_warning->setText(inputs.captureWarning ? QStringLiteral("Warning: ") + *inputs.captureWarning : QString());
    m_warning->setVisible(inputs.captureWarning.has_value());
    const bool recording = inputs.sessionState.isRecording();
    m_record->setVisible(!recording);
    m_stop->setVisible(recording);
    m_discard->setVisible(recording);
    fitHeight();
}

void RecorderWindow::closeEvent(QCloseEvent *event)
{
    // Without a tray this window is the only way back to the recorder: the
    // user's close (from the window manager) only minimises it. A close
    // the program asks for, as quitting does, goes ahead, or Qt would call
    // the quit off.
    if (event->spontaneous()) {
        event->ignore();
        showMinimized();
        return;
    }
    QWidget::closeEvent(event);
}
