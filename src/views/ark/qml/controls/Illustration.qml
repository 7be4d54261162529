import QtQuick
import ark.controls as ArkControls

// An icon used as an illustration: drawn at its own size unless one is given.
ArkControls.Icon {
}
