/*
 * Starts the FUSE simulator over a backing folder and a mount folder, and switches freezing
 * through a flag file: freeze() writes the file and thaw() removes it. ready_ stays false without
 * read-write /dev/fuse or without the READY line.
 */
#include "tests/support/freezing_share.h"

#include <cstdlib>
#include <unistd.h>

FreezingShare::FreezingShare() : flag_(flagDir_.path() + "/frozen") {
    if (access("/dev/fuse", R_OK | W_OK) != 0) return;
    if (!fs_.start({systemPython(), simScript("freezing_share.py"), backing_.path(), mount_.path(), flag_})) return;
    std::string rest;
    ready_ = fs_.waitForLine("READY ", &rest, std::chrono::seconds(20));
}

FreezingShare::~FreezingShare() {
    thaw();
    if (ready_) (void)!std::system(("fusermount3 -u -z '" + mount_.path() + "' 2>/dev/null").c_str());
    fs_.stop();
}

void FreezingShare::freeze() { (void)writeWholeFile(flag_, "frozen"); }

void FreezingShare::thaw() { (void)unlink(flag_.c_str()); }
