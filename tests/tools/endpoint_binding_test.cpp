// The binding against the platform layer's registry: what install writes and backs up, remove
// giving it back, and every failure leaving the registry as it was found.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/module_ids.h"
#include "platform/registry_controls.h"
#include "tests/tools/tool_failure.h"
#include "tools/apo-endpoint/binding.h"
#include "tools/common/tool_error.h"
#include "tools/endpoint/endpoint_id.h"

namespace {

const EndpointKeyName kCapture{"Capture", "{11111111-2222-3333-4444-555555555555}"};
const EndpointKeyName kRender{"Render", "{66666666-7777-8888-9999-AAAAAAAAAAAA}"};
const WideString kFxPath = EndpointKeyPath(kCapture) + WSTR("\\FxProperties");
const WideString kPreMix = WSTR("{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},1");
const WideString kStream = WSTR("{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},5");
const WideString kComposite = WSTR("{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},13");
const WideString kModes = WSTR("{D3993A3F-99C2-4402-B5EC-A92A0367664B},5");
const WideString kSwitch = WSTR("{1DA5D803-D492-4EDD-8C23-E0C0FFEE7F0E},5");
const WideString kForeign = WSTR("{ABCDEF00-1111-2222-3333-444444444444}");

WideString Full(const WideString& path) { return WSTR("HKEY_LOCAL_MACHINE\\") + path; }

class EndpointBinding : public ::testing::Test {
protected:
    void SetUp() override {
        layer::ResetRegistry();
        for (const EndpointKeyName& endpoint : {kCapture, kRender}) {
            RegistryKey key = RegistryKey::Create(kMachineKeys, EndpointKeyPath(endpoint));
            key.Write(WSTR("DeviceState"), {REG_DWORD, {1, 0, 0, 0}});
            RegistryKey::Create(kMachineKeys, EndpointKeyPath(endpoint) + WSTR("\\Properties"))
                .Write(WSTR("{A45C254E-DF1C-4EFD-8020-67D146A850E0},2"), TextValue(WSTR("Microphone")));
        }
    }
    void TearDown() override { layer::ResetRegistry(); }

    static std::string Dump() { return layer::DumpRegistry(); }
    // Each value with its key, sorted: a value deleted and written back comes last among its
    // key's values, as on the platform, and holds the same.
    static std::vector<std::string> Contents() {
        std::vector<std::string> lines;
        std::string dump = Dump(), key;
        for (size_t start = 0, end; start < dump.size(); start = end + 1) {
            end = dump.find('\n', start);
            std::string line = dump.substr(start, end - start);
            if (line.rfind("  ", 0) != 0) key = line;
            lines.push_back(line.rfind("  ", 0) == 0 ? key + line : line);
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    static std::optional<RegistryValue> Fx(const WideString& name) {
        return CurrentValue(EndpointKeyPath(kCapture), {WSTR("FxProperties"), name, std::nullopt});
    }
    static void SetFx(const WideString& name, const RegistryValue& value) {
        RegistryKey::Create(kMachineKeys, kFxPath).Write(name, value);
    }
    static void Install(const InstallOptions& options = {}) { ApplyInstall(PlanInstall(kCapture, options)); }
};

const RegistryValue kOurs = TextValue(WideText(kEffectClassText));

TEST_F(EndpointBinding, InstallWritesOurClassIntoThePreMixAndStreamSlotsAndKeepsABackup) {
    Install();
    EXPECT_EQ(Fx(kPreMix), kOurs);
    EXPECT_EQ(Fx(kStream), kOurs);
    EXPECT_EQ(Fx(kModes), TextListValue({WSTR("{C18E2F7E-933D-4965-B7D1-1EEF228D2AF3}")}));
    std::optional<Backup> backup = ReadBackup(kCapture);
    ASSERT_TRUE(backup);
    EXPECT_EQ(backup->state, kInstalled);
    EXPECT_EQ(backup->originals.size(), 3u);
    EXPECT_EQ(backup->createdSubkeys, std::vector<WideString>{WSTR("FxProperties")});
    EXPECT_TRUE(AnyEndpointHoldsOurClass());
}

TEST_F(EndpointBinding, ASecondInstallChangesNothing) {
    Install();
    std::string installed = Dump();
    InstallPlan again = PlanInstall(kCapture, {});
    EXPECT_TRUE(again.values.empty());
    ApplyInstall(again);
    EXPECT_EQ(Dump(), installed);
}

// Another program changed a slot after the install: a new install does not write over it, and
// remove still puts back what the backup holds.
TEST_F(EndpointBinding, ASlotChangedSinceTheInstallIsLeftToRemove) {
    std::string before = Dump();
    Install();
    SetFx(kStream, TextValue(kForeign));
    std::string changed = Dump();
    EXPECT_NE(ErrorOf([] { Install(); }).find("has changed since: run remove, then install"), std::string::npos);
    EXPECT_EQ(Dump(), changed);
    Remove(kCapture);
    EXPECT_EQ(Dump(), before);
}

TEST_F(EndpointBinding, RemovePutsTheRegistryBackAsItWasFound) {
    std::string before = Dump();
    Install();
    Remove(kCapture);
    EXPECT_EQ(Dump(), before);
    EXPECT_FALSE(AnyEndpointHoldsOurClass());
}

TEST_F(EndpointBinding, AForeignClassIsRefusedThenReplacedAndGivenBackByRemove) {
    SetFx(kPreMix, TextValue(kForeign));
    std::string before = Dump();
    EXPECT_NE(ErrorOf([] { Install(); }).find("holds the class {ABCDEF00-1111-2222-3333-444444444444}: --replace"),
              std::string::npos);
    EXPECT_EQ(Dump(), before);
    Install({.replace = true});
    EXPECT_EQ(Fx(kPreMix), kOurs);
    Remove(kCapture);
    EXPECT_EQ(Dump(), before);
}

// The engines of 1803 and later read the composite list instead of ,5: we join its end.
TEST_F(EndpointBinding, ACompositeStreamListGetsOurClassAtItsEndAndStreamSlotStays) {
    SetFx(kComposite, TextListValue({kForeign}));
    SetFx(kStream, TextValue(kForeign));
    std::string before = Dump();
    Install();
    EXPECT_EQ(Fx(kComposite), TextListValue({kForeign, WideText(kEffectClassText)}));
    EXPECT_EQ(Fx(kStream), TextValue(kForeign));
    EXPECT_EQ(Fx(kPreMix), kOurs);
    Remove(kCapture);
    EXPECT_EQ(Dump(), before);
}

TEST_F(EndpointBinding, TheEnhancementsSwitchIsReportedAndTurnedOnOnlyWhenAsked) {
    RegistryKey properties = RegistryKey::Create(kMachineKeys, EndpointKeyPath(kCapture) + WSTR("\\Properties"));
    properties.Write(kSwitch, {REG_DWORD, {1, 0, 0, 0}});
    std::string before = Dump();
    InstallPlan plan = PlanInstall(kCapture, {});
    ASSERT_EQ(plan.notes.size(), 1u);
    EXPECT_NE(plan.notes[0].find("--enable-effects"), std::string::npos);
    ApplyInstall(plan);
    EXPECT_EQ(properties.Read(kSwitch), (RegistryValue{REG_DWORD, {1, 0, 0, 0}}));
    Remove(kCapture);
    Install({.enableEffects = true});
    EXPECT_EQ(properties.Read(kSwitch), (RegistryValue{REG_DWORD, {0, 0, 0, 0}}));
    Remove(kCapture);
    EXPECT_EQ(Dump(), before);
}

TEST_F(EndpointBinding, TheListingMarksOurClassBesideOthers) {
    SetFx(WSTR("{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},2"), TextValue(kForeign));
    Install();
    std::vector<std::string> lines = BindingLines(kCapture);
    std::vector<std::string> expected{
        "{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},1  " + std::string(kEffectClassText) + "  (ours)",
        "{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},2  {ABCDEF00-1111-2222-3333-444444444444}",
        "{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},5  " + std::string(kEffectClassText) + "  (ours)", "enhancements on",
        "apo-endpoint backup: installed"};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(BindingLines(kRender), (std::vector<std::string>{"no effect bound", "enhancements on"}));
}

// Bad input: one cause in the message, the registry as it was found.
TEST_F(EndpointBinding, RefusalsChangeNothing) {
    const struct {
        const char* name;
        std::function<void()> run;
        const char* cause;
    } cases[] = {
        {"render endpoint", [] { PlanInstall(kRender, {}); }, "is a render endpoint"},
        {"no endpoint key",
         [] {
             PlanInstall({"Capture", "{00000000-0000-0000-0000-000000000001}"}, {});
         },
         "has no key"},
        {"remove without a backup", [] { Remove(kCapture); }, "has no backup"},
    };
    std::string before = Dump();
    for (const auto& c : cases) {
        EXPECT_NE(ErrorOf(c.run).find(c.cause), std::string::npos) << c.name;
        EXPECT_EQ(Dump(), before) << c.name;
    }
}

TEST_F(EndpointBinding, ADamagedBackupIsRefusedByRemoveAndInstall) {
    const WideString backupPath = BackupKeyPath(kCapture);
    const struct {
        const char* name;
        std::function<void(RegistryKey&)> damage;
    } cases[] = {
        {"no state", [](RegistryKey& key) { key.Delete(WSTR("state")); }},
        {"unknown state", [](RegistryKey& key) { key.Write(WSTR("state"), TextValue(WSTR("half"))); }},
        {"added not a list", [](RegistryKey& key) { key.Write(WSTR("added"), TextValue(WSTR("FxProperties\\x"))); }},
        {"added outside", [](RegistryKey& key) { key.Write(WSTR("added"), TextListValue({WSTR("Other\\x")})); }},
        {"foreign subkey", [&](RegistryKey&) { RegistryKey::Create(kMachineKeys, backupPath + WSTR("\\Other")); }},
        {"empty",
         [&](RegistryKey& key) {
             key.Write(WSTR("added"), TextListValue({}));
             DeleteKeyTree(kMachineKeys, backupPath + WSTR("\\FxProperties"));
         }},
    };
    for (const auto& c : cases) {
        SetUp();
        SetFx(kPreMix, TextValue(kForeign));
        Install({.replace = true});
        RegistryKey key = RegistryKey::Create(kMachineKeys, backupPath);
        c.damage(key);
        std::string damaged = Dump();
        EXPECT_NE(ErrorOf([] { Remove(kCapture); }).find("is damaged"), std::string::npos) << c.name;
        EXPECT_NE(ErrorOf([] { Install(); }).find("is damaged"), std::string::npos) << c.name;
        EXPECT_EQ(Dump(), damaged) << c.name;
    }
}

// A write that fails anywhere in the install, the backup's included, leaves nothing of it.
TEST_F(EndpointBinding, AFailingWriteLeavesTheRegistryAsItWas) {
    const WideString backup = Full(BackupKeyPath(kCapture));
    const struct {
        layer::RegOp op;
        WideString key;
        const WCHAR* value;
        LSTATUS error;
    } cases[] = {
        {layer::RegOp::CreateKey, Full(kFxPath), nullptr, ERROR_ACCESS_DENIED},
        {layer::RegOp::SetValue, Full(kFxPath), kPreMix.c_str(), ERROR_ACCESS_DENIED},
        {layer::RegOp::SetValue, Full(kFxPath), kStream.c_str(), ERROR_DISK_FULL},
        {layer::RegOp::SetValue, Full(kFxPath), kModes.c_str(), ERROR_DISK_FULL},
        {layer::RegOp::CreateKey, backup, nullptr, ERROR_ACCESS_DENIED},
        {layer::RegOp::SetValue, backup, WSTR("added"), ERROR_DISK_FULL},
        {layer::RegOp::SetValue, backup + WSTR("\\FxProperties"), nullptr, ERROR_DISK_FULL},
    };
    for (const auto& c : cases) {
        SetUp();
        SetFx(kPreMix, TextValue(kForeign));
        std::string before = Dump();
        layer::FailRegistry(c.op, c.key.c_str(), c.error, c.value);
        std::string failure = ErrorOf([] { Install({.replace = true}); });
        layer::ClearRegistryFailures();
        EXPECT_EQ(Dump(), before) << NarrowText(c.key) << " " << (c.value ? NarrowText(c.value) : "");
        if (c.error == ERROR_ACCESS_DENIED)
            EXPECT_NE(failure.find("is denied: run apo-endpoint elevated"), std::string::npos) << failure;
        else
            EXPECT_NE(failure.find("error 112"), std::string::npos) << failure;
    }
}

// The platform's failures last, so the values read before the writes fail the same way: planned
// first, then failing.
TEST_F(EndpointBinding, AFailingReadWhileWritingLeavesTheRegistryAsItWas) {
    std::string before = Dump();
    InstallPlan plan = PlanInstall(kCapture, {});
    layer::FailRegistry(layer::RegOp::QueryValue, Full(kFxPath).c_str(), ERROR_DISK_FULL, kStream.c_str());
    EXPECT_NE(ErrorOf([&] { ApplyInstall(plan); }).find("error 112"), std::string::npos);
    layer::ClearRegistryFailures();
    EXPECT_EQ(Dump(), before);
}

TEST_F(EndpointBinding, AFailingRemoveLeavesTheInstallInPlace) {
    Install();
    std::vector<std::string> installed = Contents();
    layer::FailRegistry(layer::RegOp::DeleteValue, Full(kFxPath).c_str(), ERROR_ACCESS_DENIED, kStream.c_str());
    EXPECT_NE(ErrorOf([] { Remove(kCapture); }).find("is denied"), std::string::npos);
    layer::ClearRegistryFailures();
    EXPECT_EQ(Contents(), installed);
}

// A run killed between its writes leaves the backup in its state: the next run puts back what
// the backup holds.
TEST_F(EndpointBinding, AnInstallCutShortIsRolledBackByTheNextRun) {
    SetFx(kPreMix, TextValue(kForeign));
    std::string before = Dump();
    InstallPlan plan = PlanInstall(kCapture, {.replace = true});
    WriteBackup(kCapture, plan.backup);
    SetFx(kPreMix, kOurs);  // half the values written
    EXPECT_NE(ErrorOf([] { Install(); }).find("was cut short"), std::string::npos);
    EXPECT_EQ(Dump(), before);
}

TEST_F(EndpointBinding, ARemoveCutShortIsFinishedByTheNextRun) {
    std::string before = Dump();
    Install();
    SetBackupState(kCapture, kRemoving);
    RegistryKey::Create(kMachineKeys, kFxPath).Delete(kPreMix);  // half the values put back
    Remove(kCapture);
    EXPECT_EQ(Dump(), before);
}

TEST(EndpointKeyOf, FindsTheFlowAndGuidOfADeviceId) {
    const struct {
        const char* id;
        std::optional<std::string> flow;
    } cases[] = {
        {"{0.0.1.00000000}.{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}", "Capture"},
        {"{0.0.0.00000000}.{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}", "Render"},
        {"{0.0.2.00000000}.{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}", std::nullopt},
        {"{0.0.1.00000000}.AAAA", std::nullopt},
        {"{0.0.1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        std::optional<EndpointKeyName> key = EndpointKeyOf(c.id);
        ASSERT_EQ(key.has_value(), c.flow.has_value()) << c.id;
        if (!key) continue;
        EXPECT_EQ(key->flow, *c.flow);
        EXPECT_EQ(key->guid, "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");
    }
}

}  // namespace
