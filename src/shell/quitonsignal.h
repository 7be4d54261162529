#pragma once

// SIGTERM and SIGINT end the event loop like closing the last window does, so that a session
// logout or a Ctrl-C still stores what the program keeps and returns 0.
void quitEventLoopOnTerminationSignals();
