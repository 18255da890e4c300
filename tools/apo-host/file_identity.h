// Which file a name stands for, so that two names for one file are seen as one.
#pragma once

#include <string>
#include <vector>

// HostError when two of the outputs, or an output and the input, are one file: compared as the
// device and inode of a file that exists, and as the resolved folder and name of one that does not.
void CheckDistinctFiles(const std::string& input, const std::vector<std::string>& outputs);
