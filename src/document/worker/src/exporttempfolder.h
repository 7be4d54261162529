#pragma once

// A folder of this process's own for export files that must outlive their exporter (the
// requester reads them after the export has finished): made on first use, readable only by
// this user, removed when the process exits. Files in the shared temporary folder under
// predictable names could be read, replaced or linked elsewhere by other users.

#include <QString>

// Empty when the folder cannot be made.
QString exportTempFolder();
