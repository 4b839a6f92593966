/*
 * Splits a path at its last '/' into folder and file name, purely as text: "a/b/c" gives "a/b" and
 * "c".
 */
#include "foundation/path_parts.h"

std::string folderOfPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string fileNameOfPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
