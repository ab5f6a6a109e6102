#include "shell/desktop_module.hpp"

#include <dlfcn.h>

#include <filesystem>

#include "platform/companion_files.hpp"

namespace vantarel::shell {

namespace {

Expected<const DesktopModule*, std::string> load_beside_program() {
    // Only the program's own companion, never a file found through the loader's search path.
    const std::filesystem::path file = platform::companion_file(kDesktopModuleFile);
    const auto failure = [&file](const std::string& why) {
        return Unexpected("Vantarel could not load its desktop host " + file.string() + ": " + why);
    };
    // Every symbol is bound now, so a module from another build fails here rather than mid-run.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        return failure(why ? why : "unknown error");
    }
    auto* entry = reinterpret_cast<DesktopModuleEntry*>(::dlsym(handle, kDesktopModuleEntry));
    const DesktopModule* module = entry ? entry() : nullptr;
    if (module == nullptr || module->interface_version != kDesktopModuleInterface || !module->display_available ||
        !module->make_shell) {
        ::dlclose(handle);
        return failure("it is not the desktop host of this program");
    }
    return module;
}

}  // namespace

Expected<const DesktopModule*, std::string> load_desktop_module() {
    static const Expected<const DesktopModule*, std::string> loaded = load_beside_program();
    return loaded;
}

}  // namespace vantarel::shell
