#pragma once

// The library's QML types and the plain style, once a process, before the first window of a
// benchmark that shows the library's grid (which links the library's views and Qt Quick
// Controls).

#include "libraryview/libraryview-registration.h"

#include <QQuickStyle>

namespace benchsupport {

inline void prepareLibraryQml()
{
    static const bool prepared = [] {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        registerLibraryViewQmlTypes();
        return true;
    }();
    (void)prepared;
}

} // namespace benchsupport
