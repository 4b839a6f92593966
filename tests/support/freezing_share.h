#pragma once
// A folder on a share that can stop answering (tests/sim/freezing_share.py, a
// FUSE file system): while frozen, every call into it waits in the kernel as
// on a hung network share, until thawed. Needs /dev/fuse and the right to
// mount (root); ready() is false where the machine has neither.
#include <string>

#include "tests/support/child_process.h"

class FreezingShare {
public:
    FreezingShare();
    ~FreezingShare();  // thaws, unmounts and ends the file system
    FreezingShare(const FreezingShare&) = delete;
    FreezingShare& operator=(const FreezingShare&) = delete;

    bool ready() const { return ready_; }
    // The mounted folder, and the same files outside the share (which never freeze).
    const std::string& path() const { return mount_.path(); }
    const std::string& backing() const { return backing_.path(); }
    void freeze();
    void thaw();

private:
    TempDir backing_;
    TempDir mount_;
    TempDir flagDir_;
    std::string flag_;
    ChildProcess fs_;
    bool ready_ = false;
};
