#include <gtest/gtest.h>

#include "platform/program_path.h"
#include "platform/system_code_page.h"

namespace {

TEST(SystemCodePage, ValidUtf8RoundTrips)
{
    const std::string text = "/tmp/\xC3\xA9t\xC3\xA9 \xE2\x82\xAC/\xF0\x9F\x93\x84.pdf";
    const std::wstring wide = fromSystemCodePage(text);
    EXPECT_EQ(wide, L"/tmp/\u00e9t\u00e9 \u20ac/\U0001F4C4.pdf");
    EXPECT_EQ(toSystemCodePage(wide), text);
}

TEST(SystemCodePage, InvalidBytesRoundTripByteForByte)
{
    for (const std::string& text : {std::string("\xFF\xFE"), std::string("a\xC3"), std::string("\xED\xA0\x80"),
                                   std::string("\xC0\xAF"), std::string("\xF4\x90\x80\x80"), std::string("\x80x")}) {
        EXPECT_EQ(toSystemCodePage(fromSystemCodePage(text)), text);
    }
}

TEST(SystemCodePage, ConversionsStopAtTheFirstNul)
{
    EXPECT_EQ(toSystemCodePage(std::wstring(L"1234\0\0\0", 7)), "1234");
    EXPECT_EQ(toSystemCodePage(std::wstring(L"ab\0cd", 5)), "ab");
    EXPECT_EQ(fromSystemCodePage(std::string("ab\0cd", 5)), L"ab");
}

TEST(ProgramPath, FolderKeepsTheLastSeparator)
{
    EXPECT_EQ(folderOfPath("/opt/tessalograph/tessalograph"), "/opt/tessalograph/");
    EXPECT_EQ(folderOfPath("C:\\Outils\\tessalograph.exe"), "C:\\Outils\\");
    EXPECT_EQ(folderOfPath("/a\\b/c\\prog"), "/a\\b/c\\");
    EXPECT_EQ(folderOfPath("tessalograph"), "");
}

} // namespace
