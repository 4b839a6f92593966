/*
 * Chooses the configuration path: beside the executable when that name is already taken there,
 * otherwise in the data folder, which is created when missing, and beside the executable again
 * when no data folder is known.
 */
#include "core/config/config_path.h"

#include "core/config/config_document.h"
#include "platform/file_handle.h"
#include "platform/paths.h"

Result<std::string> configPath() {
    Result<std::string> exeFolder = executableFolder();
    if (!exeFolder) return exeFolder.error();
    // A root folder gives "/name", not "//name".
    std::string beside = (*exeFolder == "/" ? "" : *exeFolder) + "/" + CONFIG_FILE_NAME;
    // A Free or Unknown result moves the choice to the data folder.
    if (const NameKind kind = nameKind(beside); kind != NameKind::Free && kind != NameKind::Unknown) return beside;
    Result<std::string> data = dataFolderPath();
    if (!data) return beside;
    Status made = makeFolders(*data);  // a failure shows when the file is read or written
    (void)made;
    return *data + "/" + CONFIG_FILE_NAME;
}
