#pragma once
// Runs coreMain through the recording bridge in a forked child (coreMain uses
// the process-wide camera list). The child's assertion failures print there
// and make its exit code non-zero.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "boundary/bridge.h"

struct Run {
    int code = -1;
    StateSnapshot state{};
    std::vector<LayoutRecord> layouts;
};

bool exists(const std::string& path);

// body runs in a child that is killed after timeout_s seconds (a hang fails the test).
void runInChild(const std::function<void()>& body, unsigned timeout_s = 120);

// coreMain with APPDATA at base; gui_run hands back `gui_code` after `during`
// (when given) has driven the entry points as the GUI would.
std::unique_ptr<Run> startCore(const std::string& base, int gui_code = 0,
                               const std::function<void(const CoreCallbacks&)>& during = {});

std::string configFolder(const std::string& base);
std::string configFile(const std::string& base);
void writeConfigFile(const std::string& base, const std::string& text);
