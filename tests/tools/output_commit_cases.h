// The outputs' commit, one table of cases that the Linux and the Windows tests both run: each
// output is written under a temporary name beside its target and the outputs are put in place
// together, so a target that cannot take its file is refused, when the output is opened or, made
// so while the run wrote, when the outputs are committed; every target then stays as it was and
// no temporary is left.
#pragma once

#include <filesystem>
#include <ostream>
#include <vector>

// What a refused target is.
enum class BadTarget { kFolder, kSocket, kPipeWithoutReader, kHardLinkedFile, kMissingFolder, kReadOnlyFile };

struct CommitRefusal {
    const char* name;    // the case, as the test is named
    const char* target;  // the refused output's name in the test's folder
    BadTarget bad;
    bool whileWritten;  // made bad once the outputs are written, so that the commit finds it
    // What follows "cannot write TARGET: " on each platform; nullptr where it has no such target.
    const char* linuxCause;
    const char* windowsCause;

    const char* Cause() const;  // this platform's
};

// A case as a failed test shows it: its name.
void PrintTo(const CommitRefusal& c, std::ostream* out);

// The cases this platform has.
std::vector<CommitRefusal> CommitRefusals();

// Makes `path` the bad target, an output written there before removed first; a file it makes holds "old".
void MakeBadTarget(BadTarget bad, const std::filesystem::path& path);
// The bad target is still what MakeBadTarget made.
void ExpectAsMade(BadTarget bad, const std::filesystem::path& path);
