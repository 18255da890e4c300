// The binding against the platform layer's registry: what install writes and backs up, remove
// giving it back, and every failure leaving the registry as it was found.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/module_ids.h"
#include "platform/registry_controls.h"
#include "tests/tools/tool_failure.h"
#include "tools/apo-endpoint/binding.h"
#include "tools/apo-endpoint/effect_slots.h"
#include "tools/apo-endpoint/engine_check.h"
#include "tools/common/tool_error.h"
#include "tools/endpoint/endpoint_id.h"
#include "tools/module/class_keys.h"
#include "tools/module/module_image.h"

namespace {

// The endpoint the installs bind. Its flow and GUID together lead EndpointKeyPath to its registry
// key.
const EndpointKeyName kCapture{"Capture", "{11111111-2222-3333-4444-555555555555}"};
// A render endpoint, there to be refused by the plan and the engine check and to be listed with
// nothing bound.
const EndpointKeyName kRender{"Render", "{66666666-7777-8888-9999-AAAAAAAAAAAA}"};
// Built from kCapture, so it must stay below it: constants of one file are initialised in the
// order they are written.
const WideString kFxPath = EndpointKeyPath(kCapture) + WSTR("\\FxProperties");
// Value names in FxProperties: a GUID, a comma and a number. This slot and the stream slot hold
// one class as text, while the composite and the modes values hold lists.
const WideString kPreMix = WSTR("{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},1");
const WideString kStream = WSTR("{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},5");
const WideString kComposite = WSTR("{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},13");
const WideString kModes = WSTR("{D3993A3F-99C2-4402-B5EC-A92A0367664B},5");
// This one lies in the endpoint's Properties, not in FxProperties, and works in reverse: a DWORD
// of 1 turns the enhancements off, and 0 or no value leaves them on.
const WideString kSwitch = WSTR("{1DA5D803-D492-4EDD-8C23-E0C0FFEE7F0E},5");
const WideString kForeign = WSTR("{ABCDEF00-1111-2222-3333-444444444444}");

// The failure injection names a key with its hive in front, while RegistryKey takes a root and a
// path below it.
WideString Full(const WideString& path) { return WSTR("HKEY_LOCAL_MACHINE\\") + path; }

const WideString kClassKey = WSTR("CLSID\\") + WideText(kEffectClassText);

// The class's registration as the module writes it, in the stand-in's classes root.
void RegisterClassKeys() {
    // Only the deepest key of each branch is named, as creating it makes the keys above it too;
    // Plan later looks for the class by kClassKey alone.
    const WideString keys[] = {kClassKey + WSTR("\\InprocServer32"),
                               WSTR("AudioEngine\\AudioProcessingObjects\\") + WideText(kEffectClassText),
                               WSTR("AppID\\") + WideString(kAppIdText), WSTR("AppID\\ZUVODOZA.DLL"),
                               WSTR("TypeLib\\{F17DBB9D-155D-46C6-9F53-192F9D36779F}\\1.0")};
    // Each default value is the same "x" the tests plant beforehand, so registering over keys
    // already there leaves their part of the dump as it was.
    for (const WideString& key : keys) RegistryKey::Create(kClassKeys, key).Write(WSTR(""), TextValue(WSTR("x")));
}

// The module gone since the install: its own unregistration cannot run, and what goes is what
// the record names.
const ClassRegistration kModuleGone{RegisterClassKeys, DeleteClassKeys};

// Starts each test with two endpoints in an empty registry and wraps planning, installing and
// removing for kCapture. Tests take a Dump, act, and compare it with a second one, so a stray key
// anywhere shows. The helpers are static so that the lambdas handed to ErrorOf and kept in tables
// can call them without capturing the fixture.
class EndpointBinding : public ::testing::Test {
protected:
    void SetUp() override {
        // Table tests call SetUp again for each row, so it has to clear what the row before left.
        layer::ResetRegistry();
        // The classes root of any system has these.
        for (const WCHAR* key : {WSTR("CLSID"), WSTR("AppID"), WSTR("TypeLib")}) RegistryKey::Create(kClassKeys, key);
        for (const EndpointKeyName& endpoint : {kCapture, kRender}) {
            // The endpoint gets its own key and Properties but no FxProperties; an install on this
            // bare state has to create that subkey, and a remove has to delete it again.
            RegistryKey key = RegistryKey::Create(kMachineKeys, EndpointKeyPath(endpoint));
            // A REG_DWORD is given as its bytes, lowest first, so {1, 0, 0, 0} is 1, the state of
            // an active endpoint.
            key.Write(WSTR("DeviceState"), {REG_DWORD, {1, 0, 0, 0}});
            RegistryKey::Create(kMachineKeys, EndpointKeyPath(endpoint) + WSTR("\\Properties"))
                .Write(WSTR("{A45C254E-DF1C-4EFD-8020-67D146A850E0},2"), TextValue(WSTR("Microphone")));
        }
    }
    void TearDown() override { layer::ResetRegistry(); }

    // The whole registry as text, in which the order of a key's values counts; Contents is the
    // form to compare where values may have been rewritten.
    static std::string Dump() { return layer::DumpRegistry(); }
    // Each value with its key, sorted: a value deleted and written back comes last among its
    // key's values, as on the platform, and holds the same.
    static std::vector<std::string> Contents() {
        std::vector<std::string> lines;
        std::string dump = Dump(), key;
        // Steps from line to line by the newline that ends each; the dump must end in one, since
        // the next start is taken from where it was found.
        for (size_t start = 0, end; start < dump.size(); start = end + 1) {
            end = dump.find('\n', start);
            std::string line = dump.substr(start, end - start);
            // A line indented by two spaces is a value, any other line names the key that the
            // values below it belong to.
            if (line.rfind("  ", 0) != 0) key = line;
            // The key goes in front of each of its values, or sorting would part the two and equal
            // values of different keys could trade places unseen.
            lines.push_back(line.rfind("  ", 0) == 0 ? key + line : line);
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    // Reads a value of kCapture's FxProperties as it stands now; nullopt when the endpoint has no
    // such value.
    static std::optional<RegistryValue> Fx(const WideString& name) {
        return CurrentValue(EndpointKeyPath(kCapture), {WSTR("FxProperties"), name, std::nullopt});
    }
    // Creates FxProperties where it is missing. A test that calls this before its first Dump has
    // the subkey among the things found, so remove must leave it standing.
    static void SetFx(const WideString& name, const RegistryValue& value) {
        RegistryKey::Create(kMachineKeys, kFxPath).Write(name, value);
    }
    // As the tool plans it: the class registered where it is not.
    static InstallPlan Plan(const InstallOptions& options = {}) {
        // PlanInstall looks at the endpoint only, so the class is checked here. A plan that found
        // an earlier run cut short gets no class keys, since it is not going to install.
        InstallPlan plan = PlanInstall(kCapture, options);
        // AbsentClassKeys has to be asked before anything registers the class: what it finds
        // missing now is what the backup lets remove delete later.
        if (!plan.CutShort() && !RegistryKey::Open(kClassKeys, kClassKey)) plan.classKeysCreated = AbsentClassKeys();
        return plan;
    }
    // Plans afresh on each call, so a second Install sees what the first one wrote.
    static void Install(const InstallOptions& options = {}) { ApplyInstall(Plan(options), kModuleGone); }
    // The :: is needed: without it the name would find this one-argument member and not the tool's
    // function.
    static Removal Remove(const EndpointKeyName& endpoint) { return ::Remove(endpoint, kModuleGone); }
};

// What a slot for a single class holds once the install has bound it.
const RegistryValue kOurs = TextValue(WideText(kEffectClassText));

TEST_F(EndpointBinding, InstallWritesOurClassIntoThePreMixAndStreamSlotsAndKeepsABackup) {
    Install();
    EXPECT_EQ(Fx(kPreMix), kOurs);
    EXPECT_EQ(Fx(kStream), kOurs);
    EXPECT_EQ(Fx(kModes), TextListValue({WSTR("{C18E2F7E-933D-4965-B7D1-1EEF228D2AF3}")}));
    std::optional<Backup> backup = ReadBackup(kCapture);
    ASSERT_TRUE(backup);
    // The backup also carries how far the run got: this state is written when the install is
    // complete, and the tests of cut-short runs meet the other ones.
    EXPECT_EQ(backup->state, kInstalled);
    // The three slots, and the record the effect publishes, none of them found.
    ASSERT_EQ(backup->originals.size(), 4u);
    // An original without a value records that the name was absent, which tells remove to delete
    // it and not to write anything back.
    for (const EndpointValue& original : backup->originals) EXPECT_FALSE(original.value) << NarrowText(original.name);
    // Properties is not listed, because SetUp had made it and the install found it there.
    EXPECT_EQ(backup->createdSubkeys, std::vector<WideString>{WSTR("FxProperties")});
    EXPECT_TRUE(AnyEndpointHoldsOurClass());
}

TEST_F(EndpointBinding, ASecondInstallChangesNothing) {
    Install();
    std::string installed = Dump();
    // The slots hold our class already and the class key exists, so the plan carries neither
    // values nor class keys.
    InstallPlan again = Plan();
    EXPECT_TRUE(again.values.empty());
    EXPECT_FALSE(again.classKeysCreated);
    // The empty plan is applied all the same: it must not write a new backup either, for that
    // would record our own class as the value found.
    ApplyInstall(again, kModuleGone);
    EXPECT_EQ(Dump(), installed);
}

// Another program changed a slot after the install: a new install does not write over it, and
// remove still puts back what the backup holds.
TEST_F(EndpointBinding, ASlotChangedSinceTheInstallIsLeftToRemove) {
    std::string before = Dump();
    Install();
    // The backup says the stream slot was absent, so the later Remove deletes the foreign class
    // from it and does not keep it.
    SetFx(kStream, TextValue(kForeign));
    std::string changed = Dump();
    EXPECT_NE(ErrorOf([] { Install(); }).find("has changed since: run remove, then install"), std::string::npos);
    EXPECT_EQ(Dump(), changed);
    Remove(kCapture);
    EXPECT_EQ(Dump(), before);
}

TEST_F(EndpointBinding, RemovePutsTheRegistryBackAsItWasFound) {
    // Taken before the class is registered, so the comparison at the end covers the class keys and
    // the tool's own backup keys as well as the endpoint.
    std::string before = Dump();
    Install();
    Remove(kCapture);
    EXPECT_EQ(Dump(), before);
    EXPECT_FALSE(AnyEndpointHoldsOurClass());
}

// The record the effect publishes in the endpoint's Properties once the engine runs it: deleted
// by remove when the install found none, put back as found otherwise (a host run's of before),
// with Properties itself when the effect made it. What remove did is counted for its message.
TEST_F(EndpointBinding, RemoveTakesTheEffectsRecordBackToWhatTheInstallFound) {
    const WideString properties = EndpointKeyPath(kCapture) + WSTR("\\Properties");
    const RegistryValue earlier{REG_BINARY, {1, 2, 3}}, published{REG_BINARY, {4, 5, 6, 7}};
    // The counts are of values. With nothing found, the three slots and the record make 4 deleted.
    // With a record found beforehand, the slots make 3 deleted and the record 1 put back. A
    // Properties key that goes with its record is not counted, so the last row gives 4 again.
    const struct {
        const char* name;
        std::function<void()> found;
        size_t deleted, putBack;
    } cases[] = {
        {"no record", [] {}, 4, 0},
        {"a record of before", [&] { RegistryKey::Create(kMachineKeys, properties).Write(RecordValueName(), earlier); },
         3, 1},
        {"no Properties", [&] { DeleteKeyTree(kMachineKeys, properties); }, 4, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        // Runs after SetUp and before the dump, so that what it plants or deletes is part of the
        // state that remove has to restore.
        c.found();
        std::string before = Dump();
        Install();
        // Written after the install, as when the engine runs the effect: the backup holds what was
        // there earlier, not this value. In the last row, Create also brings Properties back,
        // which the install had found missing.
        RegistryKey::Create(kMachineKeys, properties).Write(RecordValueName(), published);
        Removal removal = Remove(kCapture);
        EXPECT_EQ(Dump(), before) << c.name;
        EXPECT_TRUE(removal.bound) << c.name;
        EXPECT_EQ(removal.deleted, c.deleted) << c.name;
        EXPECT_EQ(removal.putBack, c.putBack) << c.name;
    }
    // The test uses RecordValueName on both sides, so a changed name would pass unnoticed; the
    // literal holds it fixed.
    EXPECT_EQ(RecordValueName(), WSTR("{5ADDC609-3DA6-4D41-AAA0-903D73C5282B},0"));
}

// Remove on an endpoint that apo-endpoint did not bind: nothing to do, and said so; one whose
// FxProperties names our class without a backup (deleted by hand) is refused, nothing changed.
TEST_F(EndpointBinding, RemoveWithoutABackupChangesNothing) {
    std::string before = Dump();
    // With neither a backup nor our class in the slots there is nothing to undo, so the call
    // succeeds and reports the endpoint as not bound.
    EXPECT_FALSE(Remove(kCapture).bound);
    EXPECT_EQ(Dump(), before);
    Install();
    // The slots still name our class, but what they held before is no longer known, so remove
    // cannot tell whether to delete or to put back.
    DeleteBackup(kCapture);
    std::string unbacked = Dump();
    EXPECT_NE(ErrorOf([] { Remove(kCapture); }).find("names the effect class in its FxProperties, but has no backup"),
              std::string::npos);
    EXPECT_EQ(Dump(), unbacked);
}

// Remove takes away what the class's registration created and found absent, whatever became of
// the module, and leaves what was there: the AppID entries a registration of before kept, another
// effect's record, a registration of the class made by another hand.
TEST_F(EndpointBinding, RemoveTakesTheClassKeysThatItsRegistrationCreatedAndLeavesThoseFound) {
    // The `unregistered` column tells whether remove should report that it took the class away. It
    // is false only where the class key stood before: Plan then records no class keys, and remove
    // has none to delete.
    const struct {
        const char* name;
        std::vector<WideString> found;
        bool unregistered;
    } cases[] = {
        {"a fresh system", {}, true},
        {"the AppID entries of a registration before",
         {WSTR("AppID\\") + WideString(kAppIdText), WSTR("AppID\\ZUVODOZA.DLL")},
         true},
        {"another effect's record", {WSTR("AudioEngine\\AudioProcessingObjects\\") + kForeign}, true},
        {"the class registered already", {kClassKey + WSTR("\\InprocServer32")}, false},
    };
    for (const auto& c : cases) {
        SetUp();
        // As a registration writes them.
        for (const WideString& key : c.found)
            RegistryKey::Create(kClassKeys, key).Write(WSTR(""), TextValue(WSTR("x")));
        std::string before = Dump();
        Install();
        // Holds in each row, whether the install registered the class or found it registered.
        EXPECT_TRUE(RegistryKey::Open(kClassKeys, kClassKey + WSTR("\\InprocServer32"))) << c.name;
        EXPECT_EQ(Remove(kCapture).unregistered, c.unregistered) << c.name;
        EXPECT_EQ(Dump(), before) << c.name;
    }
}

TEST_F(EndpointBinding, AForeignClassIsRefusedThenReplacedAndGivenBackByRemove) {
    // Makes FxProperties exist before the dump, so remove must empty it of our values without
    // deleting it.
    SetFx(kPreMix, TextValue(kForeign));
    std::string before = Dump();
    EXPECT_NE(ErrorOf([] { Install(); }).find("holds the class {ABCDEF00-1111-2222-3333-444444444444}: --replace"),
              std::string::npos);
    EXPECT_EQ(Dump(), before);
    Install({.replace = true});
    EXPECT_EQ(Fx(kPreMix), kOurs);
    Removal removal = Remove(kCapture);
    // The pre-mix slot gets its foreign class back; the stream slot and the modes value were
    // absent and are deleted. The record counts in neither number, because nothing published one
    // here.
    EXPECT_EQ(removal.putBack, 1u);
    EXPECT_EQ(removal.deleted, 2u);
    EXPECT_EQ(Dump(), before);
}

// The engines of 1803 and later read the composite list instead of ,5: we join its end.
TEST_F(EndpointBinding, ACompositeStreamListGetsOurClassAtItsEndAndStreamSlotStays) {
    // Both the list and the stream slot hold a foreign class, yet Install needs no replace option:
    // joining the list overwrites nobody, and the stream slot is not touched once a composite list
    // exists.
    SetFx(kComposite, TextListValue({kForeign}));
    SetFx(kStream, TextValue(kForeign));
    std::string before = Dump();
    Install();
    // The order matters: the class already in the list stays in front of ours.
    EXPECT_EQ(Fx(kComposite), TextListValue({kForeign, WideText(kEffectClassText)}));
    EXPECT_EQ(Fx(kStream), TextValue(kForeign));
    EXPECT_EQ(Fx(kPreMix), kOurs);
    Remove(kCapture);
    EXPECT_EQ(Dump(), before);
}

TEST_F(EndpointBinding, TheEnhancementsSwitchIsReportedAndTurnedOnOnlyWhenAsked) {
    RegistryKey properties = RegistryKey::Create(kMachineKeys, EndpointKeyPath(kCapture) + WSTR("\\Properties"));
    // Planted as off, in a value that was there before the install, so remove has to write this 1
    // back and not delete the value.
    properties.Write(kSwitch, {REG_DWORD, {1, 0, 0, 0}});
    std::string before = Dump();
    InstallPlan plan = Plan();
    // The plan only reports the switch, in a note that names the option; applying it leaves the
    // value at 1, as the next read shows.
    ASSERT_EQ(plan.notes.size(), 1u);
    EXPECT_NE(plan.notes[0].find("--enable-effects"), std::string::npos);
    ApplyInstall(plan, kModuleGone);
    EXPECT_EQ(properties.Read(kSwitch), (RegistryValue{REG_DWORD, {1, 0, 0, 0}}));
    Remove(kCapture);
    // With the option, the install writes 0 over the value and keeps the 1 in its backup, from
    // which the last Remove restores it.
    Install({.enableEffects = true});
    EXPECT_EQ(properties.Read(kSwitch), (RegistryValue{REG_DWORD, {0, 0, 0, 0}}));
    Remove(kCapture);
    EXPECT_EQ(Dump(), before);
}

TEST_F(EndpointBinding, TheListingMarksOurClassBesideOthers) {
    // A slot the install does not use. It is written before the others, yet the listing is
    // expected to put it between ,1 and ,5, so the lines do not follow the order of writing.
    SetFx(WSTR("{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},2"), TextValue(kForeign));
    Install();
    std::vector<std::string> lines = BindingLines(kCapture);
    // The modes value that the install writes has no line, since it names no effect class. The
    // last two lines give the switch, on when its value is missing, and the state of the backup.
    std::vector<std::string> expected{
        "{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},1  " + std::string(kEffectClassText) + "  (ours)",
        "{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},2  {ABCDEF00-1111-2222-3333-444444444444}",
        "{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},5  " + std::string(kEffectClassText) + "  (ours)", "enhancements on",
        "apo-endpoint backup: installed"};
    EXPECT_EQ(lines, expected);
    // An endpoint without a backup gets no backup line.
    EXPECT_EQ(BindingLines(kRender), (std::vector<std::string>{"no effect bound", "enhancements on"}));
}

// Bad input: one cause in the message, the registry as it was found.
TEST_F(EndpointBinding, RefusalsChangeNothing) {
    // Both rows stop in PlanInstall, before there is a plan to apply, so the dump also shows that
    // planning writes nothing.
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
    };
    // One dump serves all rows, because no row may change the registry.
    std::string before = Dump();
    for (const auto& c : cases) {
        EXPECT_NE(ErrorOf(c.run).find(c.cause), std::string::npos) << c.name;
        EXPECT_EQ(Dump(), before) << c.name;
    }
}

TEST_F(EndpointBinding, ADamagedBackupIsRefusedByRemoveAndInstall) {
    const WideString backupPath = BackupKeyPath(kCapture);
    // Each row spoils one part of the backup's form: `state` must be a known word, `added` must be
    // a list of the values found absent, written as subkey and name below a subkey the tool uses,
    // and the subkeys hold the values found present. A subkey of another name is damage too.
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
             // With no value listed as absent and none kept as found, the backup has nothing to
             // put back, and that is refused like any other damage.
             key.Write(WSTR("added"), TextListValue({}));
             DeleteKeyTree(kMachineKeys, backupPath + WSTR("\\FxProperties"));
         }},
    };
    for (const auto& c : cases) {
        SetUp();
        // Gives the backup a found value to keep, so that its FxProperties subkey exists for the
        // "empty" row to delete.
        SetFx(kPreMix, TextValue(kForeign));
        Install({.replace = true});
        RegistryKey key = RegistryKey::Create(kMachineKeys, backupPath);
        c.damage(key);
        std::string damaged = Dump();
        // Both commands have to notice the damage before their first change: the one dump is
        // compared after the two of them.
        EXPECT_NE(ErrorOf([] { Remove(kCapture); }).find("is damaged"), std::string::npos) << c.name;
        EXPECT_NE(ErrorOf([] { Install(); }).find("is damaged"), std::string::npos) << c.name;
        EXPECT_EQ(Dump(), damaged) << c.name;
    }
}

// A write that fails anywhere in the install, the backup's included, leaves nothing of it.
TEST_F(EndpointBinding, AFailingWriteLeavesTheRegistryAsItWas) {
    const WideString backup = Full(BackupKeyPath(kCapture));
    // The rows run through the places an install writes: the endpoint's subkey and its three
    // values, then the backup's key, its list of absent values and the values it keeps.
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
        // Without a foreign class the backup would have no found value to write, and the last
        // row's failure would never be met.
        SetFx(kPreMix, TextValue(kForeign));
        std::string before = Dump();
        // Set only after the preparation, which writes to the same keys. The failure is still in
        // force while the tool takes back its earlier writes, so undoing them has to work without
        // the failing call.
        layer::FailRegistry(c.op, c.key.c_str(), c.error, c.value);
        std::string failure = ErrorOf([] { Install({.replace = true}); });
        // Cleared before the next row, whose SetUp and SetFx would otherwise run into it.
        layer::ClearRegistryFailures();
        EXPECT_EQ(Dump(), before) << NarrowText(c.key) << " " << (c.value ? NarrowText(c.value) : "");
        // A denied write is answered with advice to run elevated; any other failure gives the
        // system's number, 112 being ERROR_DISK_FULL.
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
    InstallPlan plan = Plan();
    // Planning has read the slots already, so this failure strikes the reads that ApplyInstall
    // makes for itself while it works.
    layer::FailRegistry(layer::RegOp::QueryValue, Full(kFxPath).c_str(), ERROR_DISK_FULL, kStream.c_str());
    EXPECT_NE(ErrorOf([&] { ApplyInstall(plan, kModuleGone); }).find("error 112"), std::string::npos);
    layer::ClearRegistryFailures();
    EXPECT_EQ(Dump(), before);
}

TEST_F(EndpointBinding, AFailingRemoveLeavesTheInstallInPlace) {
    Install();
    std::vector<std::string> installed = Contents();
    // Stops remove at the stream slot, when other values may already be deleted; those have to be
    // written back.
    layer::FailRegistry(layer::RegOp::DeleteValue, Full(kFxPath).c_str(), ERROR_ACCESS_DENIED, kStream.c_str());
    EXPECT_NE(ErrorOf([] { Remove(kCapture); }).find("is denied"), std::string::npos);
    layer::ClearRegistryFailures();
    // Contents and not Dump, because a value that was deleted and written back has moved to the
    // end of its key.
    EXPECT_EQ(Contents(), installed);
}

// A run killed between its writes leaves the backup in its state: the next run puts back what
// the backup holds.
TEST_F(EndpointBinding, AnInstallCutShortIsRolledBackByTheNextRun) {
    SetFx(kPreMix, TextValue(kForeign));
    std::string before = Dump();
    // PlanInstall directly, not the fixture's Plan: only the endpoint's part of an install is
    // played here, so no class keys may enter the backup.
    InstallPlan plan = PlanInstall(kCapture, {.replace = true});
    // The backup goes first, as in a real install. Were a slot written before it, a kill in
    // between would lose the foreign class for good.
    WriteBackup(kCapture, plan.backup);
    SetFx(kPreMix, kOurs);  // half the values written
    // The run that finds the remains puts them back and stops with this message; it does not go on
    // to install, so the user has to run it again.
    EXPECT_NE(ErrorOf([] { Install(); }).find("was cut short"), std::string::npos);
    EXPECT_EQ(Dump(), before);
}

TEST_F(EndpointBinding, ARemoveCutShortIsFinishedByTheNextRun) {
    std::string before = Dump();
    Install();
    // Marks the backup as a remove under way, which the next run must carry on with.
    SetBackupState(kCapture, kRemoving);
    // The finishing run meets a value that is already gone and must take that as done, not as a
    // failure.
    RegistryKey::Create(kMachineKeys, kFxPath).Delete(kPreMix);  // half the values put back
    Remove(kCapture);
    EXPECT_EQ(Dump(), before);
}

// A kill after each change of an install or a remove, at every moment in turn: the next install
// or remove leaves the endpoint as before the install, or fully installed, and never refuses.
TEST_F(EndpointBinding, AKillAtAnyMomentIsRecoveredByTheNextRun) {
    SetFx(kPreMix, TextValue(kForeign));
    const std::string before = Dump();
    Install({.replace = true});
    // The two states every recovery has to end in. The check below, that a remove returns to
    // `before`, comes first because the sweep relies on it for each of its steps.
    const std::string installed = Dump();
    Remove(kCapture);
    ASSERT_EQ(Dump(), before);
    // `cut` is the run that gets killed and `recover` the one after it; installedFirst prepares a
    // finished install for the rows that kill a remove.
    const struct {
        const char* name;
        bool installedFirst;
        std::function<void()> cut;
        std::function<void()> recover;
    } cases[] = {
        {"install, then install", false, [] { Install({.replace = true}); }, [] { Install({.replace = true}); }},
        {"install, then remove", false, [] { Install({.replace = true}); }, [] { Remove(kCapture); }},
        {"remove, then remove", true, [] { Remove(kCapture); }, [] { Remove(kCapture); }},
        {"remove, then install", true, [] { Remove(kCapture); }, [] { Install({.replace = true}); }},
    };
    for (const auto& c : cases) {
        bool ranToTheEnd = false;
        // `changes` is how many registry changes succeed before the rest fail. At 0 the very first
        // one fails, and each pass lets one more through, until the run completes and ends the
        // loop. A run of five changes is thus cut at 0 to 4 and completes at 5.
        for (long changes = 0; !ranToTheEnd; ++changes) {
            SetUp();
            SetFx(kPreMix, TextValue(kForeign));
            if (c.installedFirst) Install({.replace = true});
            // All later changes fail, those of the tool's own rollback included, so the registry
            // stays as a kill would leave it.
            layer::FailRegistryChangesAfter(changes, ERROR_DISK_FULL);
            ranToTheEnd = ErrorOf(c.cut) == "no error";
            layer::ClearRegistryFailures();
            std::string cut = Dump();
            // Read before the recovery, which may itself delete the backup.
            bool backupLeft = RegistryKey::Open(kMachineKeys, BackupKeyPath(kCapture)).has_value();
            std::string recovery = ErrorOf(c.recover);
            // Cut short before it changed anything, the next run is a run of its own; cut short
            // after the backup went, a remove was done but for the tool's empty keys.
            bool untouched = cut == (c.installedFirst ? installed : before);
            // Only here does the message count: with a backup left by a half-done run, the next
            // one must succeed or say that it rolled the run back. In the other cases just the
            // resulting registry is judged.
            if (!untouched && !ranToTheEnd && backupLeft) {
                EXPECT_TRUE(recovery == "no error" || recovery.find("was cut short") != std::string::npos)
                    << c.name << " at " << changes << ": " << recovery;
            }
            std::string after = Dump();
            EXPECT_TRUE(after == before || after == installed) << c.name << " at " << changes << ":\n" << after;
            // An installed end state has to be removable as well, which shows that the backup came
            // through the cut with the foreign class still in it.
            if (after == installed) Remove(kCapture);
            EXPECT_EQ(Dump(), before) << c.name << " at " << changes;
        }
    }
}

// A registry link where the tool reads or deletes, made by someone with the right to write its
// keys: refused with one line, and nothing read or changed through it, its target least of all.
TEST_F(EndpointBinding, ARegistryLinkIsRefusedAndNothingIsChangedThroughIt) {
    const WideString backupPath = BackupKeyPath(kCapture);
    // Replaces the key at `path` by a link to HKLM\SOFTWARE\Victim.
    auto link = [](const RegistryRoot& root, const WideString& path) {
        // A link can only be made as a new key, so the one that stands there is deleted first,
        // with everything below it.
        DeleteKeyTree(root, path);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(root.key, path.c_str(), 0, nullptr, REG_OPTION_CREATE_LINK,
                                  KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // A link's target is given in the kernel's form, \Registry\Machine, and not as
        // HKEY_LOCAL_MACHINE.
        WideString target = WSTR("\\Registry\\Machine\\SOFTWARE\\Victim");
        // The size leaves out the terminating null, which REG_LINK data must not contain.
        RegSetValueExW(key, WSTR("SymbolicLinkValue"), 0, REG_LINK, reinterpret_cast<const BYTE*>(target.data()),
                       DWORD(target.size() * sizeof(WCHAR)));
        RegCloseKey(key);
    };
    // Links at each level the tool passes through: the endpoint's subkey, the backup's subkey, the
    // backup, a key above the backup, and one in the classes root. A check of the last key of a
    // path alone would miss those further up.
    const struct {
        const char* name;
        bool installedFirst;
        RegistryRoot root;
        WideString link;
        std::function<void()> run;
    } cases[] = {
        {"the backup's FxProperties, at remove", true, kMachineKeys, backupPath + WSTR("\\FxProperties"),
         [] { Remove(kCapture); }},
        {"the backup's FxProperties, at install", true, kMachineKeys, backupPath + WSTR("\\FxProperties"),
         [] { Install({.replace = true}); }},
        {"the backup itself", true, kMachineKeys, backupPath, [] { Remove(kCapture); }},
        {"the key above the backup", true, kMachineKeys, WSTR("SOFTWARE\\VEDUDUZO\\apo-endpoint\\Capture"),
         [] { Remove(kCapture); }},
        {"the endpoint's FxProperties, at install", false, kMachineKeys, kFxPath, [] { Install({.replace = true}); }},
        {"the endpoint's FxProperties, at remove", true, kMachineKeys, kFxPath, [] { Remove(kCapture); }},
        {"the key above the class's effect record", false, kClassKeys, WSTR("AudioEngine\\AudioProcessingObjects"),
         [] { Install({.replace = true}); }},
    };
    for (const auto& c : cases) {
        SetUp();
        // The target looks like what the tool expects, with a foreign class in it and our own in a
        // FxProperties below, so that a run which followed the link would find something to read,
        // overwrite or delete.
        RegistryKey victim = RegistryKey::Create(kMachineKeys, WSTR("SOFTWARE\\Victim"));
        victim.Write(kPreMix, TextValue(kForeign));
        RegistryKey::Create(kMachineKeys, WSTR("SOFTWARE\\Victim\\FxProperties")).Write(kStream, kOurs);
        SetFx(kPreMix, TextValue(kForeign));
        if (c.installedFirst) Install({.replace = true});
        // Planted after the install, which would otherwise be refused itself, and before the dump,
        // so the link too has to survive the run.
        link(c.root, c.link);
        std::string before = Dump();
        std::string failure = ErrorOf(c.run);
        EXPECT_NE(failure.find("is a registry link"), std::string::npos) << c.name << ": " << failure;
        EXPECT_EQ(failure.find('\n'), std::string::npos) << c.name;
        EXPECT_EQ(Dump(), before) << c.name;
    }
}

// The PE headers as a linker writes them, down to the certificate table's entry: PE32 for x86,
// PE32+ for x64.
std::vector<char> PeImage(WORD machine, bool signatureCarried) {
    // Zeros up to the end of the headers' room; only the fields set below differ, which are the
    // ones the tests rely on.
    std::vector<char> bytes(1024);
    // Copies the low `size` bytes of the number, which gives the little-endian order of the format
    // on a little-endian machine. The size must not exceed 4.
    auto put = [&](size_t offset, DWORD number, size_t size) { std::memcpy(bytes.data() + offset, &number, size); };
    bytes[0] = 'M', bytes[1] = 'Z';
    // The optional header follows the 4-byte signature and the 20-byte file header: 0x80 + 24 =
    // 0x98.
    const size_t pe = 0x80, optional = pe + 24;
    // Offset 0x3C of the DOS header holds the position of the PE signature, "PE" and two zeros,
    // written next.
    put(0x3C, pe, 4);
    put(pe, 0x00004550, 4);
    put(pe + 4, machine, 2);
    bool plus = machine == kMachineX64;
    put(optional, plus ? 0x20B : 0x10B, 2);
    // The number of data directories stands at 108 in PE32+ and at 92 in PE32, whose address
    // fields are narrower. For x64 that is 0x98 + 108 = 260.
    size_t count = optional + (plus ? 108 : 92);
    put(count, 16, 4);
    // Directory 4 is the certificate table. The entries are 8 bytes each and start after the
    // count, so for x64 this one is at 260 + 4 + 32 = 296: first a file offset, then a size.
    put(count + 4 + 4 * 8, 0x400, 4);
    // The offset is set either way, so the size alone tells a signed image from an unsigned one.
    // The table would begin at 0x400, just where these 1024 bytes end: the header entry counts,
    // not the certificates.
    put(count + 4 + 4 * 8 + 4, signatureCarried ? 0x200 : 0, 4);
    return bytes;
}

// The engine's view of an installed effect: the class and its APO record in the machine's
// classes, the module a PE image of the engine's machine with the engine module beside it.
class EngineLoadCheck : public EndpointBinding {
public:
    void SetUp() override {
        EndpointBinding::SetUp();
        // The process id keeps test programs that run side by side out of each other's folder; the
        // remove_all after it clears what a killed run may have left under the same id.
        folder_ = std::filesystem::temp_directory_path() / ("engine_check_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        WriteFile("VEDUDUZO.DLL", PeImage(kMachineX64, false));
        WriteFile("DIRIVAVE.DLL", PeImage(kMachineX64, false));
        const WideString classes = WSTR("SOFTWARE\\Classes\\");
        // Written through the machine root, where the check looks for the engine's view; the
        // default value is the module's path and leads the check to this folder.
        RegistryKey::Create(kMachineKeys, classes + kClassKey + WSTR("\\InprocServer32"))
            .Write(WSTR(""), TextValue(WideText(Module().string())));
        RegistryKey::Create(kMachineKeys,
                            classes + WSTR("AudioEngine\\AudioProcessingObjects\\") + WideText(kEffectClassText))
            .Write(WSTR("FriendlyName"), TextValue(WSTR("x")));
        // Binds the slots, so that with active facts nothing is left to complain of and each row
        // can break a single thing.
        Install();
    }
    void TearDown() override {
        std::filesystem::remove_all(folder_);
        EndpointBinding::TearDown();
    }
    // Opening truncates, so a row can replace a module of 1024 bytes with one of two.
    void WriteFile(const std::string& name, const std::vector<char>& bytes) const {
        std::ofstream(folder_ / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    // Public, like WriteFile and Folder, because the rows reach them through an EngineLoadCheck
    // reference, which a test class derived from it may not do with protected members.
    std::filesystem::path Module() const { return folder_ / "VEDUDUZO.DLL"; }
    std::filesystem::path Folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

// The facts the check cannot read from the registry or the files: whether the endpoint is active,
// the word for its state that the verdict quotes, and the engine's machine.
const EngineFacts kActiveX64{true, "active", kMachineX64};

// Each thing the engine needs, broken in turn: the verdict names it as the first to fix, and how.
TEST_F(EngineLoadCheck, TheVerdictNamesTheFirstThingToFix) {
    const WideString classes = WSTR("SOFTWARE\\Classes\\");
    // A row changes the facts, the registry or the files. The 32-bit Windows row breaks nothing on
    // disk: the same x64 module is wrong only because the engine is x86, and the advice names the
    // win32 package accordingly.
    const struct {
        const char* name;
        EngineFacts facts;
        std::function<void(EngineLoadCheck&)> breakIt;
        const char* verdict;
    } cases[] = {
        {"all holds", kActiveX64, [](EngineLoadCheck&) {}, "the engine can load the effect on endpoint"},
        {"endpoint disabled",
         {false, "disabled", kMachineX64},
         [](EngineLoadCheck&) {},
         "until the endpoint is active (it is disabled): enable"},
        {"class in the tool's view only", kActiveX64,
         [&](EngineLoadCheck&) { DeleteKeyTree(kMachineKeys, classes + kClassKey); },
         "until the effect class is registered in the 64-bit view of HKLM\\SOFTWARE\\Classes, where the engine "
         "reads it: run apo-endpoint install of the win64 package"},
        {"no APO record", kActiveX64,
         [&](EngineLoadCheck&) { DeleteKeyTree(kMachineKeys, classes + WSTR("AudioEngine")); }, "its APO record"},
        {"module moved", kActiveX64, [](EngineLoadCheck& t) { std::filesystem::remove(t.Module()); },
         "VEDUDUZO.DLL is there: the module was moved or deleted"},
        {"a 32-bit module", kActiveX64,
         [](EngineLoadCheck& t) { t.WriteFile("VEDUDUZO.DLL", PeImage(kMachineX86, false)); },
         "machine, 64-bit (x64) (it is 32-bit (x86)): run apo-endpoint remove, then install from the win64 package"},
        {"a 64-bit module on 32-bit Windows",
         {true, "active", kMachineX86},
         [](EngineLoadCheck&) {},
         "machine, 32-bit (x86) (it is 64-bit (x64)): run apo-endpoint remove, then install from the win32 package"},
        {"no PE image", kActiveX64,
         [](EngineLoadCheck& t) {
             t.WriteFile("VEDUDUZO.DLL", {'M', 'Z'});
         },
         "(it is no PE image)"},
        {"engine module missing", kActiveX64,
         [](EngineLoadCheck& t) { std::filesystem::remove(t.Folder() / "DIRIVAVE.DLL"); },
         "until DIRIVAVE.DLL lies beside the module: put the DIRIVAVE.DLL"},
        {"pre-mix slot overwritten", kActiveX64, [](EngineLoadCheck&) { SetFx(kPreMix, TextValue(kForeign)); },
         "until the pre-mix effect slot {D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},1 holds our class"},
        {"stream slot overwritten", kActiveX64, [](EngineLoadCheck&) { SetFx(kStream, TextValue(kForeign)); },
         "until the stream effect slot {D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},5 holds our class"},
        {"a composite list without ours", kActiveX64,
         [](EngineLoadCheck&) { SetFx(kComposite, TextListValue({kForeign})); },
         "until the composite stream effect list {D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},13 holds our class"},
        {"enhancements off", kActiveX64,
         [](EngineLoadCheck&) {
             RegistryKey::Create(kMachineKeys, EndpointKeyPath(kCapture) + WSTR("\\Properties"))
                 .Write(kSwitch, {REG_DWORD, {1, 0, 0, 0}});
         },
         "until the endpoint's enhancements are on ({1DA5D803-D492-4EDD-8C23-E0C0FFEE7F0E},5 is not 1): run "
         "apo-endpoint install --enable-effects"},
    };
    for (const auto& c : cases) {
        // The framework has already called SetUp once; this one starts the row afresh, folder
        // included.
        SetUp();
        c.breakIt(*this);
        // Taken after the breakage: the check has to report what it finds without repairing it.
        std::string before = Dump();
        EngineCheck check = CheckEngineLoad(kCapture, c.facts);
        std::string verdict = Verdict(kCapture, check);
        EXPECT_NE(verdict.find(c.verdict), std::string::npos) << c.name << ": " << verdict;
        // Tied to the name of the first row, the only one in which the engine can load the effect.
        EXPECT_EQ(check.CanLoad(), std::string(c.name) == "all holds") << c.name;
        EXPECT_EQ(Dump(), before) << c.name;
        // The framework calls TearDown once more after the last row, which works because removing
        // a folder that is gone is no error.
        TearDown();
    }
}

TEST_F(EngineLoadCheck, TheSignatureIsNotedWithWhatItMeansForProtectedContent) {
    // The signature is a note of its own beside the verdict: the unsigned module of SetUp passes
    // as loadable in the table above.
    EXPECT_NE(CheckEngineLoad(kCapture, kActiveX64)
                  .signature.find("carries no signature: the engine loads the "
                                  "effect, but not into a graph that plays "
                                  "protected content"),
              std::string::npos);
    // Replaces the module between the calls, so the second check must read the file again.
    WriteFile("VEDUDUZO.DLL", PeImage(kMachineX64, true));
    EXPECT_NE(CheckEngineLoad(kCapture, kActiveX64).signature.find("carries a signature"), std::string::npos);
}

TEST_F(EngineLoadCheck, ARenderEndpointIsRefusedInOneLine) {
    std::string failure = ErrorOf([] { CheckEngineLoad(kRender, kActiveX64); });
    EXPECT_NE(failure.find("is a render endpoint"), std::string::npos) << failure;
    EXPECT_EQ(failure.find('\n'), std::string::npos);
}

TEST(ModuleImage, ReadsTheMachineAndTheSignatureOfBothFormats) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("module_image_" + std::to_string(::getpid()));
    // The last three images lack a PE header in different ways: cut off after "MZ", long enough
    // but without "MZ", and empty. The reader has to answer nullopt and not read past the end.
    const struct {
        std::vector<char> bytes;
        std::optional<WORD> machine;
        bool signatureCarried;
    } cases[] = {
        {PeImage(kMachineX86, false), kMachineX86, false},
        {PeImage(kMachineX86, true), kMachineX86, true},
        {PeImage(kMachineX64, false), kMachineX64, false},
        {PeImage(kMachineX64, true), kMachineX64, true},
        {{'M', 'Z'}, std::nullopt, false},
        {std::vector<char>(200, 'x'), std::nullopt, false},
        {{}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        // The stream is a temporary, closed at the end of the statement, so the bytes are in the
        // file before it is read.
        std::ofstream(file, std::ios::binary).write(c.bytes.data(), std::streamsize(c.bytes.size()));
        std::optional<ModuleImage> image = ReadModuleImage(WideText(file.string()));
        ASSERT_EQ(image.has_value(), c.machine.has_value()) << c.bytes.size();
        if (!image) continue;
        EXPECT_EQ(image->machine, *c.machine);
        EXPECT_EQ(image->signatureCarried, c.signatureCarried);
    }
    std::filesystem::remove(file);
    // A missing file gives the same empty answer as one that is no image.
    EXPECT_FALSE(ReadModuleImage(WideText(file.string())));
}

TEST(EndpointKeyOf, FindsTheFlowAndGuidOfADeviceId) {
    // The third number of the first group gives the flow: 1 is Capture, 0 is Render, and 2 is
    // refused. The rest are cut short or lack the braces around the GUID.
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
        // The first row's id is in small letters, so this also shows that the GUID is returned in
        // capitals.
        EXPECT_EQ(key->guid, "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");
    }
}

}  // namespace
