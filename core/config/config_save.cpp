#include "core/config/config_save.h"

Status writeConfigurationFile(const std::string&, const StateSnapshot&, const std::vector<LayoutRecord>&) {
    return CoreError::Unexpected;
}
