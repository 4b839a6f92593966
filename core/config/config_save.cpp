#include "core/config/config_save.h"

#include <new>

#include "core/config/config_records.h"
#include "core/config/config_writer.h"

Status writeConfigurationFile(const std::string& path, const StateSnapshot& state,
                              const std::vector<LayoutRecord>& layouts) {
    if (path.empty()) return CoreError::FileNotFound;
    try {
        return writeConfig(path, documentFromRecords(state, layouts));
    } catch (const std::bad_alloc&) {
        return CoreError::OutOfMemory;
    }
}
