// Runs the page analysis alone, as the zone search does: loads Lectozone.so, asks whether the
// PDF holds text, then for the XML description of its pages.
// Usage: page_analysis_run LECTOZONE.so FILE.pdf
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: page_analysis_run LECTOZONE.so FILE.pdf\n");
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    using TextTest = int (*)(const char*);
    using Description = const char* (*)(const char*);
    const auto hasText = reinterpret_cast<TextTest>(dlsym(library, "Lectozone2"));
    const auto describe = reinterpret_cast<Description>(dlsym(library, "MatchRectObjFromPDF"));
    if (hasText == nullptr || describe == nullptr) return 1;
    try {
        const int text = hasText(argv[2]);
        const char* xml = describe(argv[2]);
        std::printf("text %d, description %zu bytes\n", text, xml != nullptr ? std::strlen(xml) : 0);
    } catch (...) {
        std::fprintf(stderr, "the analysis failed\n");
        return 1;
    }
    return 0;
}
