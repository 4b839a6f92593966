/*
 * Asks the desktop file manager over the session bus to show a file selected in its folder, or the
 * folder alone, as a chain of asynchronous steps sharing one heap Request. fileManagerShow checks
 * and converts the paths, then g_bus_get hands the Request to afterBus, which calls ShowItems when
 * there is a file URI and otherwise goes straight to showFolder. A failed ShowItems also falls
 * back to ShowFolders. Each callback takes over the Request it is given, and every path ends in
 * finish, which deletes it, so nothing may touch the Request after finish.
 */
#include "platform/file_manager.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>

namespace {
constexpr const char* SERVICE = "org.freedesktop.FileManager1";
constexpr const char* OBJECT = "/org/freedesktop/FileManager1";
constexpr int CALL_TIMEOUT_MS = 5000;

struct Request {
    std::string itemUri;    // empty: no file to select
    std::string folderUri;  // empty: no folder to fall back on
    FileManagerDone done;
    // Set by afterBus. It holds a reference that the destructor gives back.
    GDBusConnection* bus = nullptr;
    std::string itemError;  // why ShowItems failed, when it did

    ~Request() {
        if (bus) g_object_unref(bus);
    }
    // Ends the request: the record is freed before done runs (detail is a copy).
    void finish(FileManagerOutcome outcome, std::string detail) {
        // done is moved out first because the delete below destroys the member; the local keeps
        // the callable alive until it runs.
        FileManagerDone call = std::move(done);
        delete this;
        if (call) call(outcome, detail);
    }
};

bool existing(const std::string& path, bool wantDir) {
    struct stat st{};
    // Relative paths and failed stat calls both count as missing. stat follows links, so a link to
    // a file passes as a file.
    if (path.empty() || path[0] != '/' || stat(path.c_str(), &st) != 0) return false;
    // With wantDir false, anything that is not a folder passes.
    return wantDir ? S_ISDIR(st.st_mode) : !S_ISDIR(st.st_mode);
}

std::string uriOf(const std::string& path) {
    // If conversion fails the URI is null, the text stays empty, and that side is dropped as if it
    // did not exist.
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string text = uri ? uri : "";
    g_free(uri);
    return text;
}

// The session bus only when one is named or the per-user socket exists: GIO
// would otherwise try to launch a bus of its own.
bool sessionBusKnown() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st{};
    return runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

std::string takeError(GError* error) {
    std::string text = error && error->message ? error->message : "unknown error";
    if (error) g_error_free(error);
    return text;
}

void call(Request* r, const char* method, const std::string& uri, GAsyncReadyCallback then) {
    // The array borrows uri's characters only until g_variant_new has built the variant: one URI
    // and an empty string.
    const gchar* uris[] = {uri.c_str(), nullptr};
    // r is the user data, so the callback owns the Request; the timeout makes sure the callback
    // still runs when no one replies.
    g_dbus_connection_call(r->bus, SERVICE, OBJECT, SERVICE, method, g_variant_new("(^ass)", uris, ""), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS, nullptr, then, r);
}

void afterShowFolders(GObject* source, GAsyncResult* result, gpointer data) {
    auto* r = static_cast<Request*>(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply) {
        g_variant_unref(reply);
        // On success, any earlier ShowItems reason stays as detail, saying why the file was not
        // selected.
        r->finish(FileManagerOutcome::ShownFolder, r->itemError);
        return;
    }
    // If ShowItems failed with "X" and then ShowFolders with "Y", the detail is "ShowItems: X;
    // ShowFolders: Y".
    const std::string why = r->itemError.empty() ? std::string() : r->itemError + "; ";
    r->finish(FileManagerOutcome::Failed, why + "ShowFolders: " + takeError(error));
}

void showFolder(Request* r, const std::string& why) {
    // Stored before the folder check so that afterShowFolders can put it in front of its own
    // reason.
    r->itemError = why;
    if (r->folderUri.empty()) {
        // An empty folder URI gets here only after ShowItems failed, because fileManagerShow
        // finishes at once when both URIs are empty.
        r->finish(FileManagerOutcome::Failed, why);
        return;
    }
    call(r, "ShowFolders", r->folderUri, afterShowFolders);
}

void afterShowItems(GObject* source, GAsyncResult* result, gpointer data) {
    auto* r = static_cast<Request*>(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply) {
        g_variant_unref(reply);
        r->finish(FileManagerOutcome::ShownItem, "");
        return;
    }
    showFolder(r, "ShowItems: " + takeError(error));
}

void afterBus(GObject*, GAsyncResult* result, gpointer data) {
    auto* r = static_cast<Request*>(data);
    GError* error = nullptr;
    r->bus = g_bus_get_finish(result, &error);
    if (!r->bus) {
        r->finish(FileManagerOutcome::Failed, "session bus: " + takeError(error));
        return;
    }
    if (r->itemUri.empty())
        showFolder(r, "");
    else
        call(r, "ShowItems", r->itemUri, afterShowItems);
}
}  // namespace

void fileManagerShow(const std::string& item, const std::string& folder, FileManagerDone done) {
    auto r = std::make_unique<Request>();
    r->done = std::move(done);
    // A path that fails its check is dropped, not reported: an item that is really a folder leaves
    // only the folder to show.
    if (existing(item, false)) r->itemUri = uriOf(item);
    if (existing(folder, true)) r->folderUri = uriOf(folder);
    if (r->itemUri.empty() && r->folderUri.empty()) {
        // release hands the record to finish, which deletes it; done runs before fileManagerShow
        // returns.
        r.release()->finish(FileManagerOutcome::Failed, "no existing absolute path");
        return;
    }
    if (!sessionBusKnown()) {
        r.release()->finish(FileManagerOutcome::Failed, "no session bus");
        return;
    }
    // The record passes to afterBus as user data; from here on the unique_ptr holds nothing.
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, afterBus, r.release());
}
