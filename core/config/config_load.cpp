#include "core/config/config_load.h"

#include "core/config/config_ids.h"
#include "core/config/config_reader.h"
#include "core/config/config_records.h"
#include "core/config/default_config.h"
#include "core/core_log.h"
#include "core/xml/xml_wellformed.h"
#include "platform/file_io.h"

namespace {
// The file's text; a missing file is first replaced by the default file. When
// nothing may be written, the default file's text is used as if read back.
Result<std::string> readOrCreate(const std::string& path, bool savable) {
    Result<std::string> text = readFileUpTo(path, CONFIG_READ_LIMIT);
    if (text || text.error() != CoreError::FileNotFound) return text;
    if (!savable) return std::string(defaultConfigText());
    Status written = writeFileSafely(path, defaultConfigText());
    (void)written;  // the second read shows whether it worked
    Result<std::string> again = readFileUpTo(path, CONFIG_READ_LIMIT);
    if (!again) return std::string();  // parses to the built-in defaults; nothing is logged
    return again;
}

// Copies a file that failed to load to path + ".bad" before anything can
// overwrite it. False when no copy could be made.
bool keepFailedFile(const std::string& path) {
    std::string bad = path + ".bad";
    Status copied = copyFileSafely(path, bad, CONFIG_READ_LIMIT);
    if (!copied) {
        coreLog("[core] config file %s could not be copied to %s (%s); settings will not be saved", path.c_str(),
                bad.c_str(), coreErrorName(copied.error()));
        return false;
    }
    coreLog("[core] config file %s copied to %s before anything is written", path.c_str(), bad.c_str());
    return true;
}

// What the folder holds besides the file: leftovers of a killed save, and
// permissions that let others look in.
void checkFolder(const std::string& path) {
    if (int removed = removeStaleTemporaryFiles(path); removed > 0)
        coreLog("[core] removed %d temporary file%s left by an interrupted save", removed, removed == 1 ? "" : "s");
    if (auto mode = looseFolderMode(path))
        coreLog("[core] config folder is open to other users (mode %04o, 0700 expected); the file holds camera "
                "passwords",
                *mode);
}

void logClamps(const ConfigSettings& settings) {
    for (const SettingClamp& c : settingClamps(settings))
        coreLog("[core] config setting %s=%lld is outside %lld..%lld; using %d", c.name,
                static_cast<long long>(c.value), static_cast<long long>(c.low), static_cast<long long>(c.high),
                c.used);
}

const char* plural(size_t n, const char* one, const char* many) { return n == 1 ? one : many; }

// Logs what of the text this run cannot hold; true when anything would be
// lost by saving over the file.
bool reportLosses(const std::string& text, const ConfigDocument& doc, const ConfigSurplus& surplus) {
    bool lossy = false;
    if (auto fault = xmlCheckWellFormed(text)) {
        TextPosition at = textPositionOf(text, fault->offset);
        coreLog("[core] config file is not well-formed XML (%s, line %zu column %zu); started with what could be "
                "read: %zu %s, %zu %s, %zu %s",
                fault->what, at.line, at.column, doc.cameras.size(), plural(doc.cameras.size(), "camera", "cameras"),
                doc.folders.size(), plural(doc.folders.size(), "folder", "folders"), doc.layouts.size(),
                plural(doc.layouts.size(), "layout", "layouts"));
        lossy = true;
    }
    const struct {
        size_t surplus, kept;
        const char* what;
    } counts[] = {{surplus.cameras, doc.cameras.size(), "cameras"},
                  {surplus.folders, doc.folders.size(), "folders"},
                  {surplus.layouts, doc.layouts.size(), "layouts"}};
    for (const auto& c : counts) {
        if (c.surplus == 0) continue;
        coreLog("[core] config file holds %zu %s, more than the %zu this program holds; %zu not loaded", c.kept + c.surplus,
                c.what, c.kept, c.surplus);
        lossy = true;
    }
    for (const ConfigCut& cut : configCuts(doc)) {
        coreLog("[core] config value %s is %zu bytes, longer than %zu; it is cut when the configuration is saved",
                cut.field.c_str(), cut.length, cut.room);
        lossy = true;
    }
    return lossy;
}
}  // namespace

LoadedConfig loadConfiguration(const std::string& path) {
    LoadedConfig loaded;
    coreLog("[core] config file: %s", path.c_str());
    if (path.size() > CONFIG_PATH_MAX_BYTES) {
        coreLog("[core] config path is %zu bytes, longer than %zu; settings will not be saved", path.size(),
                CONFIG_PATH_MAX_BYTES);
        loaded.savable = false;
    }
    if (loaded.savable) checkFolder(path);
    Result<std::string> text = readOrCreate(path, loaded.savable);
    ConfigSurplus surplus;
    Result<ConfigDocument> doc = text ? parseConfig(*text, &surplus) : Result<ConfigDocument>(text.error());
    if (!doc) {
        coreLog("[core] config load failed (%s), using built-in defaults", coreErrorName(doc.error()));
        if (loaded.savable && !keepFailedFile(path)) loaded.savable = false;
        return loaded;
    }
    logClamps(doc->settings);
    if (Result<bool> readOnly = isReadOnlyFile(path); readOnly && *readOnly)
        coreLog("[core] config file is read-only; settings will not be saved");
    // A file this run cannot hold whole is kept aside first, and nothing is
    // written at start-up: the ids it lacks are given in memory only.
    const bool lossy = reportLosses(*text, *doc, surplus);
    if (lossy && loaded.savable && !keepFailedFile(path)) loaded.savable = false;
    Status ids = assignMissingIds(loaded.savable && !lossy ? path : std::string(), *doc);
    if (!ids) {
        coreLog("[core] config load failed (%s), using built-in defaults", coreErrorName(ids.error()));
        if (loaded.savable && !lossy && !keepFailedFile(path)) loaded.savable = false;
        return loaded;
    }
    loaded.document = std::move(*doc);
    loaded.partial = lossy;
    return loaded;
}
