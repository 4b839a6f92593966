#include "core/config/config_load.h"

#include "core/config/config_file_io.h"
#include "core/config/config_ids.h"
#include "core/config/config_reader.h"
#include "core/config/default_config.h"
#include "core/core_log.h"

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

Result<ConfigDocument> parseWithIds(const std::string& text, const std::string& path, bool savable) {
    Result<ConfigDocument> doc = parseConfig(text);
    if (!doc) return doc;
    Status ids = assignMissingIds(savable ? path : std::string(), *doc);
    if (!ids) return ids.error();
    return doc;
}

// Copies a file that failed to load to path + ".bad" before anything can
// overwrite it. False when no copy could be made.
bool keepFailedFile(const std::string& path) {
    std::string bad = path + ".bad";
    Status copied = copyFileSafely(path, bad);
    if (!copied) {
        coreLog("[core] config file %s could not be copied to %s (%s); settings will not be saved", path.c_str(),
                bad.c_str(), coreErrorName(copied.error()));
        return false;
    }
    coreLog("[core] config file %s copied to %s before anything is written", path.c_str(), bad.c_str());
    return true;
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
    Result<std::string> text = readOrCreate(path, loaded.savable);
    Result<ConfigDocument> doc = text ? parseWithIds(*text, path, loaded.savable) : Result<ConfigDocument>(text.error());
    if (doc) {
        loaded.document = std::move(*doc);
        return loaded;
    }
    coreLog("[core] config load failed (%s), using built-in defaults", coreErrorName(doc.error()));
    if (loaded.savable && !keepFailedFile(path)) loaded.savable = false;
    return loaded;
}
