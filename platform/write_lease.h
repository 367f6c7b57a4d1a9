// A write lease on an open file (Linux): while this process holds it, another
// process's open of the file waits (up to the system's lease break time) and
// this process is told at once. The game honours no lock, but it opens its
// file to save it: under the lease it cannot save between veldrin's check of
// the file and veldrin's write.
#pragma once

namespace platform {

class WriteLease {
  public:
    // Takes the lease on `fd`. Where it cannot be had (another process has
    // the file open, the file is another user's, a file system without
    // leases, any failed call) nothing is held and the caller goes on without.
    explicit WriteLease(int fd);
    WriteLease(const WriteLease&) = delete;
    WriteLease& operator=(const WriteLease&) = delete;
    ~WriteLease() { release(); }

    bool held() const { return fd_ >= 0; }
    // Another process asked to open the file for writing (or to truncate it)
    // while the lease was held: it is waiting for this one to let go, most
    // likely to save the file. An open for reading only waits as well but
    // cannot save through what it opened, so it breaks nothing here.
    bool broken() const;
    void release();

  private:
    int fd_ = -1;
};

}  // namespace platform
