#include "core/config/config_path.h"

#include <sys/stat.h>

#include "core/config/config_document.h"
#include "platform/paths.h"

Result<std::string> configPath() {
    Result<std::string> exeFolder = executableFolder();
    if (!exeFolder) return exeFolder.error();
    std::string beside = (*exeFolder == "/" ? "" : *exeFolder) + "/" + CONFIG_FILE_NAME;
    struct stat st {};
    if (::lstat(beside.c_str(), &st) == 0) return beside;
    Result<std::string> data = dataFolderPath();
    if (!data) return beside;
    Status made = makeFolders(*data);  // a failure shows when the file is read or written
    (void)made;
    return *data + "/" + CONFIG_FILE_NAME;
}
