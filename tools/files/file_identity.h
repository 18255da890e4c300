// What a name says of its file: which file it stands for, so that two names for one file are seen
// as one, and which kind its extension asks for.
#pragma once

#include <string>
#include <vector>

// ToolError when two of the outputs, or an output and the input, are one file.
void CheckDistinctFiles(const std::string& input, const std::vector<std::string>& outputs);

// Equal for two names of one file. For a file that exists, its device and inode (Linux) or its
// volume's serial number and file index (Windows); for one that does not, its resolved folder
// and name, without case on Windows.
std::string FileKey(const std::string& path);

// Whether the name ends in a dot and `extension` (lower-case ASCII), its letters in either case.
bool HasExtension(const std::string& path, const std::string& extension);
