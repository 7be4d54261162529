#pragma once

// The text form of where an entity came from, as an entry keeps it in its metadata under
// "source": "com.corvantine." followed by the client platform ("com.corvantine.windows",
// "com.corvantine.android.scan"), "com.corvantine.integration.<navigation>.<entity>",
// "com.corvantine.integration.calendar.<primary>.<secondary>", "com.corvantine.practica",
// or any other text taken as it is.

#include <QString>
#include <QStringView>

namespace pefm::libs::navigation {

QString basePrefix();
QString integrationPrefix();
QString calendarPrefix();
QString practicaPrefix();

// True only for the practica prefix itself, compared exactly.
bool isPracticaSourceId(const QString &sourceId);
// The name under which imports from the source are counted ("desktop_windows_import",
// "practica_import", ...); empty for a source without one.
QString eventSourceName(QStringView sourceId);

} // namespace pefm::libs::navigation
