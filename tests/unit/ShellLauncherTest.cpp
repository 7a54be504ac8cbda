/*
 * Checks how a target is handed to the desktop and how a failure becomes a number and then a text.
 * ShellOpen calls the shell service inside an error trap and returns its code, leaving the choice
 * of message to the caller. Only a service that throws is reported by the trap itself, and then
 * the result is 0. FakeShell supplies the outcome and records the targets; ScriptedDialogs records
 * what would have been shown.
 */
#include "support/Doubles.h"

#include "context/ShellLauncher.h"

#include <gtest/gtest.h>

namespace quavero::test {
namespace {

TEST(ShellLauncherTest, EveryCodeHasItsMessage) {
    // Codes without a text of their own fall to "Unknown error": 0, negatives, gaps such as 4 and
    // 12, and values above 32.
    const std::pair<int, const char*> rows[] = {
            {2, "File not found"},
            {3, "Path not found"},
            {5, "Access denied"},
            {8, "Out of memory"},
            {32, "DLL not found"},
            {26, "A sharing violation occurred"},
            {27, "Incomplete or invalid file association"},
            {28, "DDE Time out"},
            {29, "DDE transaction failed"},
            {30, "DDE busy"},
            {31, "No association for file extension"},
            {11, "Invalid EXE file or error in EXE image"},
            {0, "Unknown error"},
            {1, "Unknown error"},
            {4, "Unknown error"},
            {12, "Unknown error"},
            {33, "Unknown error"},
            {42, "Unknown error"},
            {-1, "Unknown error"},
    };
    for (auto [code, text] : rows) EXPECT_EQ(ShellErrorMessage(code), text) << code;
}

TEST(ShellLauncherTest, LaunchFailuresMapToTheShellsCodes) {
    EXPECT_EQ(ShellFailureCode(ShellFailure::NoHandler), 31);
    EXPECT_EQ(ShellFailureCode(ShellFailure::NotFound), 2);
    EXPECT_EQ(ShellFailureCode(ShellFailure::AccessDenied), 5);
    EXPECT_EQ(ShellFailureCode(ShellFailure::Other), 0);
    // Failure codes end at 32, so a successful launch must return more than that to be told apart.
    EXPECT_GT(kShellLaunched, 32);
}

TEST(ShellLauncherTest, OpenPassesTheTargetUnchangedAndReturnsTheCode) {
    ScriptedDialogs dialogs;
    ErrorTrap trap(dialogs);
    FakeShell shell;
    shell.result = 31;
    EXPECT_EQ(ShellOpen(shell, trap, "https://example.org/a b?c=d"), 31);
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(shell.opened[0], "https://example.org/a b?c=d");
    EXPECT_TRUE(dialogs.boxes.empty());  // the caller decides what to show
}

TEST(ShellLauncherTest, AServiceThatCannotBeCalledIsReportedAndGivesZero) {
    ScriptedDialogs dialogs;
    ErrorTrap trap(dialogs);
    FakeShell shell;
    shell.fail = true;
    // ShellFailure::Other also maps to 0, so the code alone doesn't tell a caller that a report
    // has already been shown.
    EXPECT_EQ(ShellOpen(shell, trap, "https://example.org"), 0);
    ASSERT_EQ(dialogs.errorReports().size(), 1u);
    EXPECT_EQ(dialogs.errorReports()[0],
              "Error Source: Shell\r\nError Number: 1\r\n"
              "Error Description: \r\nthe desktop service is missing");
}

}  // namespace
}  // namespace quavero::test
