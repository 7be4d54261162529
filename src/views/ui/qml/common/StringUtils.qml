pragma Singleton
import QtQuick

QtObject {
    // The size in the largest unit it reaches, rounded to a whole number.
    function formatSizeInBytes(size) {
        const units = ["Bytes", "KB", "MB", "GB"]
        let unit = 0
        let value = size
        while (unit < units.length - 1 && size >= Math.pow(1024, unit + 1))
            ++unit
        value = size / Math.pow(1024, unit)
        return Math.round(value) + " " + units[unit]
    }
}
