#include "tools/module/apo_module.h"

#include <filesystem>

#include "tools/common/console_text.h"
#include "tools/common/wide_text.h"

// The registration records the module's whole path, so the platform loads it by that. The
// layer's registry lives in the process, so nothing of a run's registration outlives it.
void ApoModule::Register() {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path_, error);
    RequireFile(absolute);
    // Paths are UTF-8 on Linux; the platform takes UTF-16.
    server_ = WideText(absolute.string(), "cannot load module " + PathText(path_) + ": its path is not UTF-8 text");
    LoadAndRegister();
}
