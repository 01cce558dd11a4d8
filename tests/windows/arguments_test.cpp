// The command line of the Windows program, split as Windows splits it and handed on as
// UTF-8 whatever the script.
#include "platform/windows/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(WindowsArguments, WordsComeAsUtf8) {
    struct Case {
        const wchar_t* commandLine;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {L"pelnocfg.exe", {"pelnocfg.exe"}},
        {L"pelnocfg.exe -win32", {"pelnocfg.exe", "-win32"}},
        {L"\"C:\\Program Files\\pelnocfg.exe\" -win32 \"C:\\Δοκιμή\\pelno.ini\"",
         {"C:\\Program Files\\pelnocfg.exe", "-win32",
          "C:\\\xce\x94\xce\xbf\xce\xba\xce\xb9\xce\xbc\xce\xae\\pelno.ini"}},
        {L"pelnocfg 試験\\pelno.ini", {"pelnocfg", "\xe8\xa9\xa6\xe9\xa8\x93\\pelno.ini"}},
        {L"pelnocfg \"a \\\"b\\\"\" \"\"", {"pelnocfg", "a \"b\"", ""}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words;
        ASSERT_TRUE(utf8Arguments(c.commandLine, &words));
        EXPECT_EQ(words, c.words);
    }
}

}  // namespace
