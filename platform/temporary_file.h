#pragma once
// A file written under a temporary name beside the name it is meant for
// (".<name>.tmp-XXXXXX" in the same folder: hidden, and never ending like the
// real name), so a reader, a crash or a kill never finds a part of it under
// that name. The file is removed when the object goes, unless it was given
// its name by then.

#include <string>

#include "foundation/core_error.h"
#include "platform/file_handle.h"

class TemporaryFile {
public:
    // target: the name the file is meant for.
    explicit TemporaryFile(const std::string& target);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Creates the file under a new temporary name, opened for writing, with
    // mode less the umask.
    Status create(unsigned mode = 0600);
    FileHandle& file() { return file_; }
    const std::string& path() const { return path_; }

    // Gives the file the name target, replacing what target names.
    Status renameOver(const std::string& target);
    // Gives the file the name target unless something already has that name
    // (false: the file stays temporary). Never replaces a file; only where the
    // file system has neither such a rename nor hard links (FAT) is the name
    // looked at first and then taken, which a file made in between loses to.
    Result<bool> renameIfFree(const std::string& target);

private:
    Result<bool> renameAfterLooking(const std::string& target);

    std::string folder_, prefix_;  // the temporary name is folder_/prefix_XXXXXX
    std::string path_;             // set by create()
    FileHandle file_;
    bool created_ = false;
    bool kept_ = false;
};

// True when name (a name in a folder, without the folder) is one of the
// temporary names of the file named target.
bool isTemporaryNameOf(const std::string& name, const std::string& target);
