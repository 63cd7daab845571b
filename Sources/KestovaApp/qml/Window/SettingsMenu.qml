import QtQuick
import QtQuick.Controls.Basic
import Kestova

// The rail's settings menu: the automatic steps, adding media, the video
// style, the schedule, offloading, the program's settings and the setup
// steps to open again, then the program's commands after a divider.
Item {
    id: holder

    required property SidebarModel sidebar
    property AppCommands commands: null

    readonly property BrandMenu menu: settingsMenu

    BrandMenu {
        id: settingsMenu
        objectName: "settingsMenu"

        Action {
            text: "Transcribe new calls automatically"
            checkable: true
            checked: holder.sidebar.autoTranscribe
            onToggled: {
                holder.sidebar.autoTranscribe = checked;
                checked = Qt.binding(() => holder.sidebar.autoTranscribe);
            }
        }
        Action {
            text: "Make content automatically after each call"
            checkable: true
            checked: holder.sidebar.autoFindReels
            onToggled: {
                holder.sidebar.autoFindReels = checked;
                checked = Qt.binding(() => holder.sidebar.autoFindReels);
            }
        }
        Action {
            text: "Add video…"
            onTriggered: holder.sidebar.addMedia()
        }
        Action {
            text: "Video style…"
            onTriggered: holder.sidebar.showVideoStyle = true
        }
        Action {
            text: "Schedule & posting plan…"
            onTriggered: holder.sidebar.showSchedule = true
        }
        Action {
            text: "Offload all fully handled calls…"
            onTriggered: holder.sidebar.offloadAllHandled()
        }
        BrandMenuSeparator {
        }
        Action {
            text: "Settings…"
            enabled: holder.commands !== null
            onTriggered: holder.commands.settings()
        }
        BrandMenu {
            id: stepsMenu
            title: "Setup steps"
        }
        BrandMenuSeparator {
        }
        Action {
            text: holder.commands ? holder.commands.checkForUpdatesText : "Check for Updates…"
            enabled: holder.commands !== null
            onTriggered: holder.commands.checkForUpdates()
        }
        Action {
            text: holder.commands ? holder.commands.aboutText : "About Kestova Content System"
            enabled: holder.commands !== null
            onTriggered: holder.commands.about()
        }
        Action {
            text: holder.commands ? holder.commands.quitText : "Quit Kestova Content System"
            enabled: holder.commands !== null
            onTriggered: holder.commands.quit()
        }
    }

    Component {
        id: stepAction
        Action {
            property string step
            onTriggered: holder.sidebar.reopenStep(step)
        }
    }
    Component.onCompleted: {
        for (const entry of holder.sidebar.setupSteps)
            stepsMenu.addAction(stepAction.createObject(stepsMenu, {
                "text": entry.title,
                "step": entry.step
            }));
    }
}
