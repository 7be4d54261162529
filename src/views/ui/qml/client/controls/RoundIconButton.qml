import QtQuick
import ark.controls as ArkControls

// A round floating button with one icon: the design system's floating action button.
ArkControls.Fab {
}
