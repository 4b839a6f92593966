#pragma once
// The program's entry: loads the configuration, builds the state and the entry
// point table, hands the main thread to gui_run, and returns the exit code.
int coreMain(int argc, char** argv);
