#pragma once

// What the program registers for books, the file type whose row in the file kinds' table
// names this library: the renderer that lays a book out, the kind that opens it (printing it
// into a PDF on the device) and the extractor of its cover. The shell calls it for every
// library the table names, before any document worker starts.

namespace epub {

void registerFileKind();

} // namespace epub
