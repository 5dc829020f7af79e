#include "app/FrontEndModule.h"

#include <dlfcn.h>

#include <system_error>

#include "engine/scene/Runtime.h"

namespace app {

namespace fs = std::filesystem;

fs::path FrontEndModulePath(std::string& error) {
    std::error_code code;
    // The kernel's own record of the running file: symbolic links resolved, and
    // no say for argv[0], the working folder or the library search path.
    const fs::path program = fs::read_symlink("/proc/self/exe", code);
    if (code || !program.is_absolute()) {
        error = "cannot tell the program's own folder (/proc/self/exe: " +
                (code ? code.message() : std::string("not an absolute path")) + ")";
        return {};
    }
    return program.parent_path() / kFrontEndModuleName;
}

namespace {

// dlerror() names the file first; the message around it already does.
std::string LoadFailure(const fs::path& module) {
    const char* reason = dlerror();
    std::string text = reason ? reason : "unknown error";
    const std::string prefix = module.string() + ": ";
    if (text.compare(0, prefix.size(), prefix) == 0) text.erase(0, prefix.size());
    return text;
}

std::string Refusal(const fs::path& module, const std::string& reason) {
    return "the window front-end '" + module.string() + "' could not be loaded: " + reason + "; run with --headless";
}

const FrontEnd* Load(std::string& error) {
    std::string pathError;
    const fs::path module = FrontEndModulePath(pathError);
    if (module.empty()) {
        error = "the window front-end could not be found: " + pathError + "; run with --headless";
        return nullptr;
    }
    std::error_code code;
    if (!fs::exists(module, code)) {
        error = Refusal(module, code ? code.message() : "there is no such file");
        return nullptr;
    }
    // Every symbol bound now: a module missing one fails here with its name, not
    // in the middle of a frame. Never unloaded: SDL keeps threads and handlers.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        error = Refusal(module, LoadFailure(module));
        return nullptr;
    }
    dlerror();
    auto entry = reinterpret_cast<const FrontEnd* (*)()>(dlsym(handle, kFrontEndEntry));
    if (!entry) {
        error = Refusal(module, std::string("it has no ") + kFrontEndEntry + " (not sushiya's window front-end)");
        dlclose(handle);
        return nullptr;
    }
    const FrontEnd* table = entry();
    if (!table || table->version != kFrontEndVersion || table->windowOptionsSize != sizeof(WindowOptions) ||
        table->runtimeSize != sizeof(engine::Runtime) || !table->runWindow || !table->windowSettingsFile) {
        error = Refusal(module, "it was built with another version of sushiya than this program");
        dlclose(handle);
        return nullptr;
    }
    return table;
}

}  // namespace

const FrontEnd* LoadFrontEnd(std::string& error) {
    static std::string firstError;
    static const FrontEnd* const frontEnd = Load(firstError);
    if (!frontEnd) error = firstError;
    return frontEnd;
}

}  // namespace app
