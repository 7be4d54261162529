#pragma once

// Registers what each library that opens a kind of document file makes for it (its renderer,
// its kind), for every library the file kinds' table names. The build writes the definition
// from the table (filekindregistrations.cpp in the build folder).
void registerFileKinds();
