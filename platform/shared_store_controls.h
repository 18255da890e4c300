// Endpoint property stores readable from other processes, as the platform's are: a published
// device store is mirrored to one file per device in a runtime folder, replaced atomically on
// every SetValue, so a reader in another process sees each value whole or not at all.
#pragma once

#ifndef _WIN32

#include <string>

#include "platform/controls.h"

namespace layer {

// A store folder, for the writer and the reader alike, is a folder (not a symbolic link) that
// this user owns and that neither group nor others may write; any other is refused with
// HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), since it could feed readers forged values.

// $XDG_RUNTIME_DIR/veduduzo-stores where that folder exists, or /tmp/veduduzo-stores-<uid>.
std::string DefaultPublishFolder();

// Mirrors the device's store, now and after every SetValue, into `folder` (created, private to
// this user, when missing), then hands each value on to `next` (may be empty): the store keeps
// one observer, so whoever else watches it comes through here. E_INVALIDARG for a device ID that
// cannot name a file, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) for an unknown device or one
// without a store, ERROR_ACCESS_DENIED for a refused folder, and the system's error when the
// folder or file cannot be written.
HRESULT PublishDeviceStore(LPCWSTR deviceId, const std::string& folder, StoreObserver next);

// A read-only view of what a publisher of the device wrote into `folder`, in any process. Every
// read looks at the latest complete file; before anything is published (no folder, no file) the
// store is empty. A refused folder fails the open and every read; so does a store file that is
// not a regular file of this user of a store's size (a symbolic link, a FIFO, a device), which
// is never followed or read. No read blocks. SetValue and Commit answer E_ACCESSDENIED.
HRESULT OpenPublishedStore(LPCWSTR deviceId, const std::string& folder, IPropertyStore** store);

}  // namespace layer

#endif  // _WIN32
