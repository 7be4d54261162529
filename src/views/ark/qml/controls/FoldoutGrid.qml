import QtQuick
import ark.tokens as ArkTokens

// Grid items of a foldout, a fixed number per row.
Grid {
    columns: 4
    spacing: ArkTokens.Style.spacing.xsmall
}
