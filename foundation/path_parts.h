#pragma once
// The parts of a file's path, as text (nothing is looked up on disk).
#include <string>

// The folder part: "." when the path has no '/', "/" for a file in the root.
std::string folderOfPath(const std::string& path);
// The last part (all of it when the path has no '/').
std::string fileNameOfPath(const std::string& path);
