pragma Singleton
import QtQuick
import ark.tokens as ArkTokens

// Layout values of the current orientation: margins, paddings, spacings and icon sizes.
QtObject {
    readonly property var margin: ArkTokens.Settings.landscape
        ? ArkTokens.Style.margin.landscape : ArkTokens.Style.margin.portrait
    readonly property var padding: ArkTokens.Style.padding
    // The largest spacings are halved in landscape, where vertical room is short.
    readonly property var spacing: QtObject {
        readonly property int small: ArkTokens.Style.spacing.small
        readonly property int medium: ArkTokens.Style.spacing.medium
        readonly property int large: ArkTokens.Settings.landscape ? ArkTokens.Style.spacing.large / 2
                                                                  : ArkTokens.Style.spacing.large
        readonly property int xlarge: ArkTokens.Settings.landscape ? ArkTokens.Style.spacing.xlarge / 2
                                                                   : ArkTokens.Style.spacing.xlarge
    }
    readonly property var iconSize: QtObject {
        readonly property int small: ArkTokens.Style.sizing.small
        readonly property int medium: ArkTokens.Style.variable.iconSize
        readonly property int large: ArkTokens.Style.sizing.large
    }
}
