#pragma once
// The toolkit's own messages (GLib, GDK, GTK warnings and criticals) go to the
// program's log like its own lines: to the log file and, through the standard
// error writer's queue, to standard error. GLib's default writer would print
// them to standard error on the GUI thread and wait there for the reader.
// Messages GLib would leave out by default (debug, info) stay left out.

// Once, at start-up before the toolkit starts.
void routeToolkitMessagesToLog();
