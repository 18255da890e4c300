// Endpoint property stores readable from other processes, as the platform's are: a published
// device store is mirrored to one file per device in a runtime folder, rewritten whole on every
// SetValue, so that a reader in another process sees each write whole or not at all.
#pragma once

#ifndef _WIN32

#include <time.h>

#include <functional>
#include <string>

#include "platform/controls.h"

namespace layer {

// A store folder, for the writer and the reader alike, is a folder (not a symbolic link) that
// this user owns and that neither group nor others may write; any other is refused with
// HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), since it could feed readers forged values.

// $XDG_RUNTIME_DIR/veduduzo-stores where that folder exists, or /tmp/veduduzo-stores-<uid>.
std::string DefaultPublishFolder();

// A mirror write that failed, with why; called on the thread that set the value.
typedef std::function<void(HRESULT)> PublishFailure;

// Mirrors the device's store, now and after every SetValue, into `folder` (created, private to
// this user, when missing), then hands each value on to `next` (may be empty): the store keeps
// one observer, so whoever else watches it comes through here. A write that fails after the start
// goes to `failed` (may be empty); the value stays set. One publisher per device and folder, in
// any process: the store's lock file beside it is held until the store is observed no more, or
// the process ends however it ends. E_INVALIDARG for a device ID that cannot name a file,
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) for an unknown device or one without a store,
// ERROR_ACCESS_DENIED for a refused folder, ERROR_BUSY while another publisher holds the lock,
// and the system's error when the folder or file cannot be written.
HRESULT PublishDeviceStore(LPCWSTR deviceId, const std::string& folder, StoreObserver next, PublishFailure failed);

// A read-only view of what a publisher of the device wrote into `folder`, in any process. Every
// read looks at the latest complete file; before anything is published (no folder, no file) the
// store is empty. A refused folder fails the open and every read; so does a store file that is
// not a regular file of this user of a store's size (a symbolic link, a FIFO, a device), which
// is never followed or read. No read blocks. SetValue and Commit answer E_ACCESSDENIED.
HRESULT OpenPublishedStore(LPCWSTR deviceId, const std::string& folder, IPropertyStore** store);

// When a publisher of the device last wrote its file into `folder` (the file's modification
// time, which every write moves, even one of the same bytes); S_FALSE when there is no file. The
// folder and the file are held to the reader's rule.
HRESULT PublishedStoreWriteTime(LPCWSTR deviceId, const std::string& folder, timespec& written);

}  // namespace layer

#endif  // _WIN32
