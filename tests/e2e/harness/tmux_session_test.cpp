/*
 * Checks the harness against small shell commands: input and exit status, pane size, signals and
 * timeouts. Each test first waits for output that proves its command has started.
 */
#include "tests/e2e/harness/tmux_session.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(TmuxSession, TypedTextReachesTheProgramAndTheExitStatusIsKept) {
    e2e::TmuxSession s("printf 'ready\\n'; read line; echo \"got:$line\"; exit 7", "/tmp");
    ASSERT_TRUE(s.wait_for_text("ready")) << s.capture();
    s.send_text("abc def");
    s.send_keys({"Enter"});
    // The "got:" prefix tells the program's answer from the terminal's echo of the typed text.
    ASSERT_TRUE(s.wait_for_text("got:abc def")) << s.capture();
    ASSERT_TRUE(s.wait_for_exit());
    EXPECT_EQ(s.exit_status(), 7);
}

TEST(TmuxSession, PaneHasTheRequestedSizeAndAWorkingTerminal) {
    // The directory is printed last, so once it shows, the two size lines are there too; the sleep
    // keeps the command running for the -1 check.
    e2e::TmuxSession s("stty size; tput cols; pwd; sleep 30", "/tmp", 80, 25);
    ASSERT_TRUE(s.wait_for_text("/tmp")) << s.capture();
    EXPECT_NE(s.capture().find("25 80"), std::string::npos) << s.capture();
    EXPECT_EQ(s.row(2).substr(0, 2), "80");
    EXPECT_EQ(s.exit_status(), -1);
}

TEST(TmuxSession, SignalReachesAnExecutedProgram) {
    e2e::TmuxSession s("echo up; exec sleep 30", "/tmp");
    ASSERT_TRUE(s.wait_for_text("up"));
    s.signal(SIGTERM);
    ASSERT_TRUE(s.wait_for_exit());
    EXPECT_EQ(s.exit_status(), 128 + SIGTERM);
}

TEST(TmuxSession, WaitsGiveUpAfterTheirTimeout) {
    e2e::TmuxSession s("echo present; sleep 30", "/tmp");
    ASSERT_TRUE(s.wait_for_text("present"));
    EXPECT_FALSE(s.wait_for_text("absent", 100));
    EXPECT_FALSE(s.wait_for_gone("present", 100));
    EXPECT_FALSE(s.wait_for_exit(100));
}

}  // namespace
