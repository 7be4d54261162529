#pragma once

// Makes the entry model build real document workers (and convert legacy lines files
// through the page code). The program calls it once at start, before any document is
// opened.

void registerDocumentWorker();
