#pragma once

// Where this process would find its D-Bus session bus, judged as libdbus looks for one: the
// address in the environment, else the user's bus in the runtime folder, else a bus that
// dbus-launch finds or starts for the X display. For that last one libdbus forks the whole
// program and runs dbus-launch in the child, also when dbus-launch is not installed.

// A bus is offered: its address is given, or the runtime folder holds the user's bus.
bool sessionBusOffered();

// Nothing is offered and dbus-launch is not on the path: a connection can only fail, and
// finds that out through the fork.
bool sessionBusOutOfReach();
