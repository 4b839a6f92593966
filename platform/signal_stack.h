#pragma once
// Every thread gets an alternate signal stack so the fatal-signal dispatcher
// can run even after a stack overflow. Called at the start of each thread.
void installThreadSignalStack();
