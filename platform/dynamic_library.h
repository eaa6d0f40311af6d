#pragma once
#include <string>

// A shared library loaded at run time (dlopen with RTLD_NOW | RTLD_LOCAL).
// Released when the object goes, unless it was told to stay loaded.
class DynamicLibrary {
public:
    explicit DynamicLibrary(const std::string& path);
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // False when the file is missing, is not a loadable library, or needs one that is missing.
    bool loaded() const { return handle_ != nullptr; }

    // The address of an exported symbol; null when the library lacks it.
    void* symbol(const char* name) const;

    // Releases the library now; its code and data must no longer be used.
    void release();

    // Leaves the library loaded for the rest of the process, so that nothing that came out
    // of it (an exception's text, say) outlives its code.
    void keepLoaded() { handle_ = nullptr; }

private:
    void* handle_;
};
