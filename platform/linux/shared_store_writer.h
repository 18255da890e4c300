// How a publisher rewrites its store file so that a reader in another process sees each write
// whole, at the cost of a few system calls: the file is held open and rewritten in place with one
// write, under an exclusive flock that a reader takes shared for its read (ReadSharedFile). Where
// that cannot hold, the file is replaced whole by rename (layer::FileReplacement), and the new one
// held from then on.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/types.h"

namespace platform_linux {

class StoreFileWriter {
public:
    // The file `name` of the open folder `folder`, which stays the caller's and open while this
    // writer lives.
    StoreFileWriter(int folder, std::string name) : folder_(folder), name_(std::move(name)) {}
    StoreFileWriter(const StoreFileWriter&) = delete;
    StoreFileWriter& operator=(const StoreFileWriter&) = delete;
    ~StoreFileWriter();

    // Makes `bytes` the whole file; a new one is private to this user. S_OK, or the system's error
    // for the folder or the file: a reader then still finds the last whole write (or, after a
    // write in place cut short, a file too short to be a store), never a part of one.
    HRESULT Write(const std::vector<BYTE>& bytes);

private:
    bool WriteInPlace(const std::vector<BYTE>& bytes);
    HRESULT Replace(const std::vector<BYTE>& bytes);
    void Hold();
    void Release();

    int folder_;
    std::string name_;
    int held_ = -1;  // the file at the name when it was last replaced, open for writing
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

}  // namespace platform_linux
