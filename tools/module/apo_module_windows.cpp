#include "tools/module/apo_module.h"

#include <optional>

#include "tools/common/console_text.h"
#include "tools/common/tool_error.h"
#include "tools/common/wide_text.h"
#include "tools/module/effect_class_registration.h"

// The class as it is registered is used as it is; a missing registration, or one that a killed
// run left, makes the host load the file and register it, marked as this run's. One a killed run
// left is registered over, the same entries, and goes with this run's at its end: removing it
// first would read its type library from a file that may be gone.
void ApoModule::Register() {
    std::optional<WideString> server = RegisteredEffectServer();
    bool leftOver = server && EffectClassHostRunMark() == HostRunMark::EndedRun;
    if (server && !leftOver) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(*server, error))
            throw ToolError("the effect class is registered to " +
                            PathText(NarrowText(*server, "the registered module's path is not UTF-16 text")) +
                            ", which does not exist");
        server_ = *server;
        return;
    }
    WideString wide = WideText(path_, "cannot load module " + PathText(path_) + ": its path is not UTF-8 text");
    RequireFile(wide);
    std::error_code error;
    server_ = std::filesystem::absolute(wide, error).wstring();
    LoadAndRegister();
    MarkEffectClassForThisRun();
}
