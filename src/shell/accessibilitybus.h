#pragma once

// A screen reader's bus named by the environment (AT_SPI_BUS_ADDRESS, which tools/run passes
// on when it starts the program on a private session bus) is joined: Qt 6.4's bridge connects
// to that bus as it is made, but tells itself so before it listens, and would then never show
// the program's objects there. Call once the application object exists.
void joinAccessibilityBusNamedByEnvironment();

// Stops telling a screen reader of the window's items, before the windows and their items are
// deleted: with it on, Qt 6.4 tells of each item hidden as its parent is deleted, and the
// program crashed there at the end of a session that a screen reader had read.
void stopTellingScreenReaders();
