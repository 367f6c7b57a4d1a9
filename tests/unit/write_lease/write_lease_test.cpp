#include "platform/write_lease.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/temp_files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using vd::test_support::Bytes;
using vd::test_support::TempDir;
using vd::test_support::write_bytes;

struct OpenFile {
    explicit OpenFile(const fs::path& path, int flags = O_RDWR) : fd(::open(path.c_str(), flags)) {}
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
    int fd;
};

bool leases_work(const fs::path& dir) {
    write_bytes(dir / "probe", Bytes(4, 0));
    OpenFile probe(dir / "probe");
    return ::fcntl(probe.fd, F_SETLEASE, F_WRLCK) == 0;
}

// Another process opening the file while the lease is held waits until it
// is let go; an open that may write tells the holder (that is what stops a
// write), one that only reads cannot save and does not.
TEST(WriteLease, AnotherProcessOpenWaitsAndAnOpenForWritingTellsTheHolder) {
    struct Case {
        const char* how;
        int flags;
        int pending;  // what the system says the lease is to become
        bool broken;
    };
    const Case cases[] = {
        {"read and write", O_RDWR, F_UNLCK, true},
        {"write only", O_WRONLY, F_UNLCK, true},
        {"read only", O_RDONLY, F_RDLCK, false},
    };
    TempDir temp("vd-lease");
    if (!leases_work(temp.path())) GTEST_SKIP() << "no leases on this file system";
    const fs::path file = temp.path() / "SAVE.DBS";
    write_bytes(file, Bytes(64, 7));
    OpenFile ours(file);
    for (const Case& t : cases) {
        WriteLease lease(ours.fd);
        ASSERT_TRUE(lease.held()) << t.how;
        EXPECT_FALSE(lease.broken()) << t.how;
        const pid_t child = ::fork();
        if (child == 0) {
            const int fd = ::open(file.c_str(), t.flags);
            ::_exit(fd >= 0 ? 0 : 1);
        }
        // Until the child's open reaches the lease; the bound only ends a hang.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (::fcntl(ours.fd, F_GETLEASE) == F_WRLCK &&
               std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(::fcntl(ours.fd, F_GETLEASE), t.pending) << t.how;
        EXPECT_EQ(lease.broken(), t.broken) << t.how;
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << t.how << ": the open did not wait";
        lease.release();
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << t.how;
    }
}

// While any other descriptor has the file open, ours included, no lease is
// had: the write goes on without one.
TEST(WriteLease, NoneWhileTheFileIsOpenElsewhere) {
    TempDir temp("vd-lease");
    if (!leases_work(temp.path())) GTEST_SKIP() << "no leases on this file system";
    const fs::path file = temp.path() / "SAVE.DBS";
    write_bytes(file, Bytes(64, 7));
    OpenFile ours(file);
    {
        OpenFile second(file, O_RDONLY);
        WriteLease lease(ours.fd);
        EXPECT_FALSE(lease.held());
        EXPECT_FALSE(lease.broken());
    }
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        OpenFile theirs(file);
        char c = 'r';
        if (::write(ready[1], &c, 1) != 1) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    {
        WriteLease lease(ours.fd);
        EXPECT_FALSE(lease.held());
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    WriteLease lease(ours.fd);
    EXPECT_TRUE(lease.held());
}

}  // namespace
}  // namespace platform
