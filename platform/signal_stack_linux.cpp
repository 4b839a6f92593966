/*
 * Registers a 64 KiB heap block as each calling thread's signal stack; a thread_local holder makes
 * repeat calls do nothing and, when the thread ends, disables and frees it.
 */
#include "platform/signal_stack.h"

#include <csignal>
#include <cstdlib>

namespace {
constexpr size_t ALT_STACK_BYTES = 64 * 1024;

// Frees the thread's alternate stack when the thread ends.
struct AltStack {
    void* mem = nullptr;
    ~AltStack() {
        if (!mem) return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        std::free(mem);
    }
};
thread_local AltStack altStack;
}  // namespace

void installThreadSignalStack() {
    if (altStack.mem) return;
    void* mem = std::malloc(ALT_STACK_BYTES);
    if (!mem) return;
    stack_t st{};
    st.ss_sp = mem;
    st.ss_size = ALT_STACK_BYTES;
    st.ss_flags = 0;
    // On failure the block is freed and mem stays null, so a later call tries again.
    if (sigaltstack(&st, nullptr) != 0) {
        std::free(mem);
        return;
    }
    altStack.mem = mem;
}
