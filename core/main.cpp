#include <cstdio>
#include <unistd.h>

#include "core/core_main.h"
#include "core/core_state.h"
#include "platform/allocator.h"
#include "platform/standard_streams.h"

int main(int argc, char** argv) {
    openClosedStandardStreams();
    limitAllocatorArenas();
    int code = coreMain(argc, argv);
    if (coreState().quitting.load()) {
        // Worker threads may still be winding down: they must not meet
        // destroyed statics, so the process ends here without running them.
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(code);
    }
    return code;
}
