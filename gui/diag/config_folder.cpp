/*
 * Picks the configuration folder: the executable's folder when an entry named after the
 * configuration file already exists there, otherwise dataFolder().
 */
#include "gui/diag/config_folder.h"

#include "platform/file_handle.h"
#include "platform/paths.h"

namespace {
constexpr const char* CONFIG_FILE_NAME = "halvorine-vivuvoz.xml";
}

Result<std::string> configurationFolderFor(const std::string& exeFolder) {
    if (!exeFolder.empty()) {
        // For "/" this gives "/halvorine-vivuvoz.xml", not a doubled slash.
        std::string beside = (exeFolder == "/" ? "" : exeFolder) + "/" + CONFIG_FILE_NAME;
        const NameKind kind = nameKind(beside);
        if (kind != NameKind::Free && kind != NameKind::Unknown) return exeFolder;
    }
    return dataFolder();
}

Result<std::string> configurationFolder() {
    Result<std::string> exe = executableFolder();
    // A failed executableFolder becomes an empty string, which goes straight to dataFolder.
    return configurationFolderFor(exe ? *exe : std::string());
}
