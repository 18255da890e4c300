/*
 * Adds the store folder rule and the remedy to the error's text when access was denied; any other
 * failure keeps its plain text.
 */
#include "tools/common/store_folder_text.h"

#include "tools/common/hresult_text.h"

std::string StoreFolderText(const std::string& folder, HRESULT hr) {
    std::string text = HresultText(hr);
    if (hr != HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)) return text;
    return text + ": a store folder must be your own, not a symbolic link, and writable by no one else; remove " +
           folder + " (or have its owner remove it), or name another folder with --store-folder";
}
