#include "core/core_main.h"

int main(int argc, char** argv) { return coreMain(argc, argv); }
