/*
 * Finds the item database in the current directory, tells whether a path is that database, and
 * reads its fixed-size item records. A path is judged by its last component first and then by
 * device and inode, so a link under another name is recognised too. While a PinnedScenarioIdentity
 * lives, one process-wide pointer leads the identity checks to the files it found instead of
 * searching the folder again.
 */
#include "common/scenario_file.h"

#include <strings.h>
#include <sys/stat.h>

#include "platform/dos_files.h"
#include "platform/regular_file.h"

namespace vd {

namespace {

// A directory opens for reading on this system, but was never a database;
// a FIFO or a device under the name would make the program wait for ever.
std::FILE* open_database(const char* dos_name) {
    return platform::open_regular_file(platform::find_dos_name(dos_name), "rb");
}

}  // namespace

std::FILE* open_scenario_file(std::string* opened_name) {
    for (const char* name : {kScenarioFileName, kGoldScenarioFileName}) {
        if (std::FILE* stream = open_database(name)) {
            if (opened_name) *opened_name = name;
            return stream;
        }
    }
    return nullptr;
}

namespace {

PinnedScenarioIdentity* pinned_identity = nullptr;

bool has_scenario_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (const char* database : {kScenarioFileName, kGoldScenarioFileName}) {
        if (::strcasecmp(name.c_str(), database) == 0) return true;
    }
    return false;
}

}  // namespace

// Pins nest: each keeps the one before it in `outer` and its destructor puts that back, so they
// must end in reverse order of their making. A name that cannot be looked up adds nothing, and
// `files` may stay empty.
PinnedScenarioIdentity::PinnedScenarioIdentity() : outer(pinned_identity) {
    for (const char* database : {kScenarioFileName, kGoldScenarioFileName}) {
        struct stat st {};
        if (::stat(platform::find_dos_name(database).c_str(), &st) == 0) {
            files.push_back({st.st_dev, st.st_ino});
        }
    }
    pinned_identity = this;
}

PinnedScenarioIdentity::~PinnedScenarioIdentity() {
    pinned_identity = outer;
}

bool PinnedScenarioIdentity::holds(dev_t device, ino_t inode) const {
    for (const File& file : files) {
        if (file.device == device && file.inode == inode) return true;
    }
    return false;
}

bool is_scenario_file(const std::string& path, dev_t device, ino_t inode,
                      const PinnedScenarioIdentity& pinned) {
    return has_scenario_name(path) || pinned.holds(device, inode);
}

bool is_scenario_database(const std::string& path) {
    if (has_scenario_name(path)) return true;
    // An ordinary file with one name, and that name no database's, is no
    // database under another name: the folder need not be searched for one.
    struct stat own {};
    // lstat does not follow a symbolic link, so a link is not S_ISREG here and goes on to be
    // compared by its target; a hard link goes on because its count is above 1.
    if (::lstat(path.c_str(), &own) == 0 && S_ISREG(own.st_mode) && own.st_nlink == 1) {
        return false;
    }
    if (pinned_identity) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && pinned_identity->holds(st.st_dev, st.st_ino);
    }
    for (const char* database : {kScenarioFileName, kGoldScenarioFileName}) {
        if (platform::same_file(path, platform::find_dos_name(database))) return true;
    }
    return false;
}

bool is_scenario_database(const std::string& path, dev_t device, ino_t inode) {
    if (has_scenario_name(path)) return true;
    if (pinned_identity) return pinned_identity->holds(device, inode);
    return is_scenario_database(path);
}

bool read_item_record(std::FILE* stream, int item_number, ScenarioItemRecord& record) {
    if (item_number < 0 || item_number >= kItemCount) return false;
    // Item 2 starts at 896 + 2 * 72 = 1040; the last, 570, at 41936.
    const long offset = kItemAreaStart + item_number * static_cast<long>(kItemRecordSize);
    if (std::fseek(stream, offset, SEEK_SET) != 0) return false;
    return read_next_item_record(stream, record) == kItemRecordSize;
}

void rewind_item_area(std::FILE* stream) {
    std::fseek(stream, kItemAreaStart, SEEK_SET);
}

// Reads from wherever the stream stands and does not stop after item 570, so the caller counts the
// records. After a short read the rest of `record` keeps its earlier bytes.
std::size_t read_next_item_record(std::FILE* stream, ScenarioItemRecord& record) {
    return std::fread(record.data(), 1, record.size(), stream);
}

}  // namespace vd
