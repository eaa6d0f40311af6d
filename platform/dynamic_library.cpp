#include "platform/dynamic_library.h"

#include <dlfcn.h>

namespace {

// A bare file name names a file of the current folder, as every other companion file does;
// dlopen would otherwise look it up in the system's library paths.
std::string asFilePath(const std::string& path)
{
    return path.find('/') == std::string::npos ? "./" + path : path;
}

} // namespace

DynamicLibrary::DynamicLibrary(const std::string& path)
    : handle_(dlopen(asFilePath(path).c_str(), RTLD_NOW | RTLD_LOCAL))
{
}

DynamicLibrary::~DynamicLibrary() { release(); }

void* DynamicLibrary::symbol(const char* name) const
{
    return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

void DynamicLibrary::release()
{
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = nullptr;
}
