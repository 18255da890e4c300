#include "tools/files/pending_file.h"

void CommitTogether(const std::vector<PendingFile*>& files) {
    for (PendingFile* file : files) file->Prepare();
    for (PendingFile* file : files) file->Commit();
}
