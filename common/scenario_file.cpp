#include "common/scenario_file.h"

#include <sys/stat.h>

#include "platform/dos_files.h"

namespace vd {

namespace {

// A directory opens for reading on this system, but was never a database.
std::FILE* open_regular_file(const char* dos_name) {
    const std::string path = platform::find_dos_name(dos_name);
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    if (!stream) return nullptr;
    struct stat info {};
    if (::fstat(::fileno(stream), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(stream);
        return nullptr;
    }
    return stream;
}

}  // namespace

std::FILE* open_scenario_file(std::string* opened_name) {
    for (const char* name : {kScenarioFileName, kGoldScenarioFileName}) {
        if (std::FILE* stream = open_regular_file(name)) {
            if (opened_name) *opened_name = name;
            return stream;
        }
    }
    return nullptr;
}

bool read_item_record(std::FILE* stream, int item_number, ScenarioItemRecord& record) {
    if (item_number < 0 || item_number >= kItemCount) return false;
    const long offset = kItemAreaStart + item_number * static_cast<long>(kItemRecordSize);
    if (std::fseek(stream, offset, SEEK_SET) != 0) return false;
    return read_next_item_record(stream, record) == kItemRecordSize;
}

void rewind_item_area(std::FILE* stream) {
    std::fseek(stream, kItemAreaStart, SEEK_SET);
}

std::size_t read_next_item_record(std::FILE* stream, ScenarioItemRecord& record) {
    return std::fread(record.data(), 1, record.size(), stream);
}

}  // namespace vd
