#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include "lectozone/analysis_cache.h"
#include "lectozone/document_analysis.h"
#include "tests/support/test_pdf_builder.h"
#include "tests/support/test_support.h"

using namespace testsupport;

namespace {

// The analysis, counted.
struct CountedAnalysis {
    int count = 0;
    AnalysisCache cache{[this](const std::vector<unsigned char>& bytes) {
        ++count;
        return analyseDocument(bytes);
    }};
};

std::string onePage(const std::string& content)
{
    TestPdfBuilder pdf;
    pdf.addPage(content);
    return pdf.bytes();
}

const std::string withText = "BT /F1 12 Tf 72 700 Td (ab) Tj ET";
const std::string withoutText = "0 g 72 700 10 10 re f % padding..";

TEST(AnalysisCache, AnswersBothQuestionsOnTheSameBytesFromOneAnalysis)
{
    ASSERT_EQ(withText.size(), withoutText.size()) << "the two files must be the same size";
    TempFolder folder;
    const std::string path = folder.file("source.pdf");
    writeFile(path, onePage(withText));
    CountedAnalysis analysis;
    const FileAnalysis first = analysis.cache.analysisOf(path);
    const FileAnalysis second = analysis.cache.analysisOf(path);
    EXPECT_EQ(analysis.count, 1);
    EXPECT_TRUE(first.drawsText);
    EXPECT_EQ(first.description, second.description);

    // Rewritten at once with other bytes of the same size: its time stamps may not have moved.
    writeFile(path, onePage(withoutText));
    const FileAnalysis third = analysis.cache.analysisOf(path);
    EXPECT_EQ(analysis.count, 2);
    EXPECT_FALSE(third.drawsText);
    EXPECT_NE(third.description->find("<graphics"), std::string::npos);
}

TEST(AnalysisCache, AFileThatCannotBeReadIsNeitherAnalysedNorKept)
{
    TempFolder folder;
    const std::string fifo = folder.file("fifo.pdf");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    writeFile(folder.file("source.pdf"), onePage(withText));
    CountedAnalysis analysis;
    analysis.cache.analysisOf(folder.file("source.pdf"));
    for (const std::string& path : {fifo, folder.file("missing.pdf"), std::string("/dev/zero")}) {
        const FileAnalysis answer = analysis.cache.analysisOf(path);
        EXPECT_FALSE(answer.drawsText) << path;
        EXPECT_EQ(*answer.description, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document>\n</document>\n") << path;
    }
    EXPECT_EQ(analysis.count, 1);
}

// The library as the zone search loads it.
class LectozoneLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        library = dlopen((programFolder() + "Lectozone.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        hasText = reinterpret_cast<int (*)(const char*)>(dlsym(library, "Lectozone2"));
        describe = reinterpret_cast<const char* (*)(const char*)>(dlsym(library, "MatchRectObjFromPDF"));
        ASSERT_NE(hasText, nullptr);
        ASSERT_NE(describe, nullptr);
    }
    void TearDown() override
    {
        if (library != nullptr) dlclose(library);
    }

    void* library = nullptr;
    int (*hasText)(const char*) = nullptr;
    const char* (*describe)(const char*) = nullptr;
};

TEST_F(LectozoneLibrary, ExportsOnlyItsTwoFunctions)
{
    const RunResult symbols = runShell("nm -D --defined-only " + programFolder() + "Lectozone.so");
    ASSERT_EQ(symbols.exitStatus, 0) << symbols.err;
    std::string names;
    size_t at = 0;
    while (at < symbols.out.size()) {
        const size_t end = symbols.out.find('\n', at);
        const std::string line = symbols.out.substr(at, end - at);
        names += line.substr(line.rfind(' ') + 1) + " ";
        at = end + 1;
    }
    EXPECT_EQ(names, "Lectozone2 MatchRectObjFromPDF ");
}

TEST_F(LectozoneLibrary, TheDescriptionOutlivesAQuestionAboutAnotherFile)
{
    TempFolder folder;
    writeFile(folder.file("a.pdf"), onePage(withoutText));
    writeFile(folder.file("b.pdf"), onePage(withText));
    EXPECT_EQ(hasText(folder.file("a.pdf").c_str()), 0);
    const char* description = describe(folder.file("a.pdf").c_str());
    const std::string copy = description;
    EXPECT_NE(copy.find("<graphics"), std::string::npos);
    EXPECT_EQ(hasText(folder.file("b.pdf").c_str()), 1);
    EXPECT_EQ(std::string(description), copy);
    EXPECT_EQ(hasText(nullptr), 0);
    EXPECT_EQ(std::string(describe(nullptr)), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document>\n</document>\n");
}

} // namespace
