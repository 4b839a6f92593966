/*
 * Installs a GLib structured log writer that formats each toolkit message and passes it to guiLog
 * with a "[toolkit]" prefix. Messages the default writer would drop are dropped here too.
 */
#include "gui/toolkit_log.h"

#include <glib.h>

#include "gui/diag/gui_log.h"

namespace {
GLogWriterOutput writeToLog(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
    const char* domain = nullptr;
    for (gsize i = 0; i < count; ++i)
        if (g_strcmp0(fields[i].key, "GLIB_DOMAIN") == 0) domain = static_cast<const char*>(fields[i].value);
    if (g_log_writer_default_would_drop(level, domain)) return G_LOG_WRITER_HANDLED;
    // FALSE asks for plain text with no terminal colour codes.
    gchar* text = g_log_writer_format_fields(level, fields, count, FALSE);
    const char* start = text;
    while (*start == '\n') ++start;  // GLib sets warnings apart with an empty line first
    guiLog("[toolkit] %s", start);
    g_free(text);
    // Reporting HANDLED keeps GLib from falling back to its own output.
    return G_LOG_WRITER_HANDLED;
}
}  // namespace

void routeToolkitMessagesToLog() {
    // GLib accepts a writer function only once per process, so later calls return without touching
    // it.
    static bool done = false;
    if (done) return;
    done = true;
    g_log_set_writer_func(writeToLog, nullptr, nullptr);
}
