#include "core/config/closing_claim.h"

#include <algorithm>

#include "core/config/config_saver.h"
#include "core/core_log.h"
#include "foundation/path_parts.h"
#include "platform/start_claim.h"

namespace {
// How long the last save may take before later starts are told the folder does not answer.
constexpr auto SLOW_SAVE = std::chrono::seconds(2);
}  // namespace

void letGoOfClaimOnceSaved() {
    tellThisProcessClosing("saving its settings");
    whenConfigSavesSettle(letGoOfThisProcessClaim);
}

LastSave finishLastSave(const std::string& configPath, std::chrono::milliseconds allowed) {
    const auto first = std::min(allowed, std::chrono::duration_cast<std::chrono::milliseconds>(SLOW_SAVE));
    if (settleConfigSaves(first)) return LastSave::Written;
    const std::string folder = folderOfPath(configPath);
    tellThisProcessClosing("saving its settings: " + folder + " does not answer");
    if (settleConfigSaves(allowed - first)) return LastSave::Written;
    if (giveUpConfigSaves()) {
        coreLog("[core] config save still running at exit: given up, the last changes are not in the file");
        return LastSave::GivenUp;
    }
    // The new file is being renamed into place: it lands, and the lock goes once it has.
    coreLog("[core] config save at exit: %s does not answer while the new file is put in place; the lock is kept "
            "until it is",
            folder.c_str());
    return LastSave::Landing;
}
