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

// Another process opening the file while the lease is held waits, and the
// holder is told before it lets go: that is what stops a write.
TEST(WriteLease, AnotherProcessOpenWaitsAndTheHolderIsTold) {
    TempDir temp("vd-lease");
    if (!leases_work(temp.path())) GTEST_SKIP() << "no leases on this file system";
    const fs::path file = temp.path() / "SAVE.DBS";
    write_bytes(file, Bytes(64, 7));
    OpenFile ours(file);
    WriteLease lease(ours.fd);
    ASSERT_TRUE(lease.held());
    EXPECT_FALSE(lease.broken());
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(file.c_str(), O_RDWR);
        ::_exit(fd >= 0 ? 0 : 1);
    }
    // Until the child's open reaches the lease; the bound only ends a hang.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!lease.broken() && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(lease.broken());
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the open did not wait";
    lease.release();
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // A new lease starts untold.
    WriteLease again(ours.fd);
    ASSERT_TRUE(again.held());
    EXPECT_FALSE(again.broken());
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
