#pragma once

// Makes the entry model build real document workers (and convert legacy lines files
// through the page code), and the page-file check read the pages it passes. The program
// calls it once at start, before any document is opened.

void registerDocumentWorker();
