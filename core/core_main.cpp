#include "core/core_main.h"

#include "boundary/bridge.h"

int coreMain(int, char**) {
    static StateSnapshot state{};
    CoreCallbacks callbacks{};
    return gui_run(&callbacks, nullptr, &state);
}
