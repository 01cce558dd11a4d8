// A run killed while the user edits takes the backup with it, however it ends: a second
// process (the test program itself, running only the child below) marks a file as
// deleteOnTermination does while the user edits, and is then killed outright, as a
// console window's close or a vanished console ends it. A mark taken back leaves the file.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/signalhold.h"
#include "support/temp_dir.h"

namespace {

constexpr const char* CHILD_FILE_VARIABLE = "PELNOCFG_MARKED_FILE";
constexpr const char* CHILD_TAKES_BACK_VARIABLE = "PELNOCFG_MARK_TAKEN_BACK";
constexpr const char* CHILD_READY_EVENT = "PELNOCFG_MARK_READY";

TEST(WindowsTermination, AKilledRunDeletesTheMarkedFileOnly) {
    TempDir dir;
    for (const bool takenBack : {false, true}) {
        SCOPED_TRACE(takenBack ? "mark taken back" : "marked");
        dir.write("pelnocfg.tmp", "the backup");
        const std::string eventName = CHILD_READY_EVENT + std::to_string(GetCurrentProcessId());
        HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
        ASSERT_NE(ready, nullptr);
        char self[MAX_PATH];
        ASSERT_GT(GetModuleFileNameA(nullptr, self, sizeof self), 0U);
        std::string command = std::string("\"") + self + "\" --gtest_filter=WindowsTerminationChild.*";
        SetEnvironmentVariableA(CHILD_FILE_VARIABLE, (dir.path() / "pelnocfg.tmp").string().c_str());
        SetEnvironmentVariableA(CHILD_TAKES_BACK_VARIABLE, takenBack ? "1" : "0");
        SetEnvironmentVariableA(CHILD_READY_EVENT, eventName.c_str());
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        ASSERT_NE(
            CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process),
            0);
        for (const char* variable : {CHILD_FILE_VARIABLE, CHILD_TAKES_BACK_VARIABLE, CHILD_READY_EVENT}) {
            SetEnvironmentVariableA(variable, nullptr);
        }
        // The child has marked the file (or taken the mark back) once the event is set.
        const HANDLE either[] = {ready, process.hProcess};
        EXPECT_EQ(WaitForMultipleObjects(2, either, FALSE, INFINITE), WAIT_OBJECT_0) << "the child ended first";
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        CloseHandle(ready);
        EXPECT_EQ(dir.exists("pelnocfg.tmp"), takenBack);
    }
}

TEST(WindowsTerminationChild, MarksTheFileAndWaits) {
    char path[MAX_PATH];
    char takenBack[4];
    char eventName[64];
    if (GetEnvironmentVariableA(CHILD_FILE_VARIABLE, path, sizeof path) == 0 ||
        GetEnvironmentVariableA(CHILD_TAKES_BACK_VARIABLE, takenBack, sizeof takenBack) == 0 ||
        GetEnvironmentVariableA(CHILD_READY_EVENT, eventName, sizeof eventName) == 0) {
        GTEST_SKIP() << "run by the test above";
    }
    deleteOnTermination(path);
    // While marked, the file is still there for whoever reads it.
    EXPECT_NE(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES);
    if (takenBack[0] == '1') {
        deleteOnTermination(nullptr);
    }
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, eventName);
    SetEvent(ready);
    Sleep(INFINITE);  // until the test above kills this process
}

}  // namespace
