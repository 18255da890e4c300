// Where published stores live, under one rule for the writer and the reader: a store folder is a
// folder, not a symbolic link, that this user owns and no one else may write. Anything else could
// feed a reader forged values, or lead the writer into someone else's folder.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace platform_linux {

// S_OK with a descriptor of the folder (O_DIRECTORY, close-on-exec), which the caller closes;
// entries are then reached relative to it. With `create`, a missing folder is made (mode 0700).
// HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND) when it is missing, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)
// when it breaks the rule.
HRESULT OpenSharedFolder(const std::string& folder, bool create, int& fd);

// The store file `name` in an opened folder, when it is a regular file of this user of a store
// file's size; S_FALSE with no bytes when it is not there. The bytes are one write of its
// publisher, whole: they are read under a shared lock on the file (see StoreFileWriter), and
// HRESULT_FROM_WIN32(ERROR_BUSY) when a publisher holds it for more than a tenth of a second.
// Nothing here blocks: a FIFO or a device put in its place is refused, never read.
HRESULT ReadSharedFile(int folder, const std::string& name, std::vector<BYTE>& bytes);

}  // namespace platform_linux
