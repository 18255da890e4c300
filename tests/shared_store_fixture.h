// What the store's own tests and the tools' store tests share: an endpoint whose store is
// published into a fresh folder, and the folders they plant.
#pragma once

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/com_ref.h"
#include "platform/module_ids.h"
#include "platform/shared_store_controls.h"
#include "tests/test_files.h"

inline const char16_t kDevice[] = u"{0.0.1.00000000}.{6B2F1E2A-0C5D-4E8B-9A41-3F7D2C9E5B10}";
inline const std::string kFileName = "{0.0.1.00000000}.{6B2F1E2A-0C5D-4E8B-9A41-3F7D2C9E5B10}.store";

inline uid_t Nobody() {
    const passwd* user = getpwnam("nobody");
    return user ? user->pw_uid : 65534;
}

// Gives the folder, and everything in it, to another user.
inline void GiveToNobody(const std::string& folder) {
    ASSERT_EQ(chown(folder.c_str(), Nobody(), Nobody()), 0);
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        ASSERT_EQ(lchown(entry.path().c_str(), Nobody(), Nobody()), 0);
}

inline std::string MakeFolder(const std::string& path, mode_t mode) {
    EXPECT_EQ(mkdir(path.c_str(), 0700), 0) << path;
    EXPECT_EQ(chmod(path.c_str(), mode), 0) << path;  // past the umask
    return path;
}

// The first byte of the blob the store holds; none when it holds no blob.
inline std::optional<BYTE> FirstBlobByte(IPropertyStore* store) {
    PROPVARIANT value{};
    std::optional<BYTE> first;
    if (store->GetValue(PKEY_SpectrumData, &value) == S_OK && value.vt == VT_BLOB && value.blob.cbSize)
        first = value.blob.pBlobData[0];
    PropVariantClear(&value);
    return first;
}

class SharedStore : public testing::Test {
protected:
    void SetUp() override {
        layer::Reset();
        layer::AddDevice(kDevice, true);
        device_ = ComRef<IPropertyStore>(layer::DeviceStore(kDevice));
    }
    void TearDown() override {
        device_.Reset();
        layer::Reset();
    }
    ComRef<IPropertyStore> Reader() {
        ComRef<IPropertyStore> reader;
        EXPECT_EQ(layer::OpenPublishedStore(kDevice, folder_.path(), reader.Out()), S_OK);
        return reader;
    }
    void SetBlob(const void* bytes, ULONG size) {
        PROPVARIANT value{};
        value.vt = VT_BLOB;
        value.blob.cbSize = size;
        value.blob.pBlobData = static_cast<BYTE*>(const_cast<void*>(bytes));
        ASSERT_EQ(device_->SetValue(PKEY_SpectrumData, value), S_OK);
    }

    std::string StoreFile() const { return folder_ / kFileName; }
    // Over the published file, which keeps the publisher's owner and mode.
    void Plant(const std::string& bytes) const {
        std::ofstream(StoreFile(), std::ios::binary | std::ios::trunc) << bytes;
    }

    TempFolder folder_;
    ComRef<IPropertyStore> device_;
};
