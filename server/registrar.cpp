/*
 * Applies a parsed script to the registry. RunRegistrarScript parses the whole text before it
 * touches a key, then passes each root block to RunBlock, which sends its keys to RegisterKey or
 * RemoveKey. Both recurse into nested lines while the parent key is still open. Registration and
 * removal walk the same tree, so one script serves both directions.
 */
#include "server/registrar.h"

namespace {

constexpr REGSAM ReadWrite = KEY_READ | KEY_WRITE;

HRESULT SetText(HKEY key, const WCHAR* name, const WideString& text) {
    // The size is in bytes and includes the terminating null: "abc" takes 2 * (3 + 1) = 8.
    return HRESULT_FROM_WIN32(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                             DWORD(2 * (text.size() + 1))));
}

// Opened for reading and writing, else for reading, else created.
LSTATUS OpenOrCreate(HKEY parent, const WideString& name, HKEY& key) {
    if (RegOpenKeyExW(parent, name.c_str(), 0, ReadWrite, &key) == ERROR_SUCCESS) return ERROR_SUCCESS;
    // A key that may only be read is still good enough to reach the keys nested in it.
    if (RegOpenKeyExW(parent, name.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) return ERROR_SUCCESS;
    return RegCreateKeyExW(parent, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, ReadWrite, nullptr, &key,
                           nullptr);
}

HRESULT RegisterKey(HKEY parent, const RegistrarLine& line) {
    if (line.bForceRemove) {
        LSTATUS status = RegDeleteTreeW(parent, line.name.c_str());
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return HRESULT_FROM_WIN32(status);
    }
    HKEY key = nullptr;
    if (LSTATUS status = OpenOrCreate(parent, line.name, key); status != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(status);
    // A null name addresses the key's default value.
    HRESULT hr = line.bHasText ? SetText(key, nullptr, line.text) : S_OK;
    for (const RegistrarLine& nested : line.lines) {
        if (FAILED(hr)) break;
        hr = nested.bValue ? SetText(key, nested.name.c_str(), nested.text) : RegisterKey(key, nested);
    }
    RegCloseKey(key);
    return hr;
}

bool HasSubkeys(HKEY key) {
    WCHAR name[256];
    DWORD length = 256;
    // Any answer but "no more items" counts as a subkey, so a failed query keeps the key.
    return RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_NO_MORE_ITEMS;
}

HRESULT RemoveKey(HKEY parent, const RegistrarLine& line) {
    HKEY key = nullptr;
    LSTATUS status = RegOpenKeyExW(parent, line.name.c_str(), 0, ReadWrite, &key);
    if (status == ERROR_FILE_NOT_FOUND) return S_OK;
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    HRESULT hr = S_OK;
    for (const RegistrarLine& nested : line.lines) {
        if (nested.bValue) {
            status = RegDeleteValueW(key, nested.name.c_str());
            if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) hr = HRESULT_FROM_WIN32(status);
        } else {
            hr = RemoveKey(key, nested);
        }
        if (FAILED(hr)) break;
    }
    // Asked after the nested lines are gone, so what remains is a subkey the script did not
    // remove.
    bool keep = line.bNoRemove || HasSubkeys(key);
    RegCloseKey(key);
    if (FAILED(hr) || keep) return hr;
    status = RegDeleteKeyW(parent, line.name.c_str());
    return status == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(status);
}

HRESULT RunBlock(const RegistrarRoot& block, bool bRegister) {
    for (const RegistrarLine& key : block.keys) {
        HRESULT hr = bRegister ? RegisterKey(block.root, key) : RemoveKey(block.root, key);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

}  // namespace

HRESULT RunRegistrarScript(const WCHAR* text, size_t length, const RegistrarReplacement* replacements,
                           size_t replacementCount, bool bRegister) {
    try {
        std::vector<RegistrarRoot> blocks;
        HRESULT hr = ParseRegistrarScript(text, length, replacements, replacementCount, blocks);
        for (const RegistrarRoot& block : blocks) {
            if (FAILED(hr)) break;
            hr = RunBlock(block, bRegister);
            // The result of the undo is dropped so that hr keeps the first failure.
            if (FAILED(hr) && bRegister) RunBlock(block, false);
        }
        return hr;
    } catch (...) {
        // Strings and vectors throw when memory runs out; callers expect an HRESULT.
        return E_OUTOFMEMORY;
    }
}
