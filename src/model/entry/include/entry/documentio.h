#pragma once

// Why a document could not be shown, as loading reports it.

#include <QMetaType>
#include <QObject>

class DocumentIO
{
    Q_GADGET

public:
    enum class LoadErrorType {
        None = 0,
        LegacyLinesConversionFailed = 1,
        UnsupportedFormatVersion = 2,
        MissingPdf = 3,
        CloudArchive = 4,
        PotentiallyUnstable = 5,
        Unspecified = 15,
    };
    Q_ENUM(LoadErrorType)
};
