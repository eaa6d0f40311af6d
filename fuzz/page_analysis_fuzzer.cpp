// The page-analysis library's two exports on any bytes, as the zone search calls them: with
// the path of a file holding the PDF.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int Lectozone2(const char* path);
extern "C" const char* MatchRectObjFromPDF(const char* path);

namespace {
std::string inputPath;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::freopen("/dev/null", "w", stdout);
    const char* folder = std::getenv("TMPDIR");
    inputPath = std::string(folder != nullptr ? folder : "/tmp") + "/fuzz-page-analysis-" + std::to_string(getpid()) + ".pdf";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(inputPath.c_str(), "wb");
    if (file == nullptr) std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    // Either export may throw on a PDF it cannot read: the zone search turns that into an error.
    try {
        Lectozone2(inputPath.c_str());
    } catch (...) {
    }
    try {
        const char* xml = MatchRectObjFromPDF(inputPath.c_str());
        if (xml != nullptr) {
            volatile size_t length = std::string(xml).size();
            (void)length;
        }
    } catch (...) {
    }
    return 0;
}
