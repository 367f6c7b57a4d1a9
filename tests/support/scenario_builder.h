// Hand-made scenario databases for tests: 571 item records, all zero until
// set, written as a file of any length (42008 bytes unless told otherwise).
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "common/scenario_item.h"
#include "tests/support/temp_files.h"

namespace vd::test_support {

// Name bytes as given, NUL-padded; a name of 22 or more fills the field and
// runs on into the bytes after it (which no program reads as name).
inline void set_item_name(ScenarioItemRecord& record, std::string_view name) {
    std::fill(record.begin(), record.begin() + item_field::name_length, 0);
    std::copy_n(name.begin(), std::min(name.size(), record.size()), record.begin());
}

inline void set_item_damage(ScenarioItemRecord& record, int dice, int sides, int base) {
    set_u8(record, item_field::damage_dice, static_cast<std::uint8_t>(dice));
    set_u8(record, item_field::damage_sides, static_cast<std::uint8_t>(sides));
    set_u16(record, item_field::damage_base, static_cast<std::uint16_t>(base));
}

inline ScenarioItemRecord make_item_record(std::string_view name) {
    ScenarioItemRecord record{};
    set_item_name(record, name);
    return record;
}

class ScenarioBuilder {
  public:
    ScenarioItemRecord& item(int number) { return records_.at(static_cast<std::size_t>(number)); }

    ScenarioBuilder& set(int number, const ScenarioItemRecord& record) {
        item(number) = record;
        return *this;
    }
    ScenarioBuilder& set_byte(int number, std::size_t offset, std::uint8_t value) {
        item(number).at(offset) = value;
        return *this;
    }
    // Every record's category at once, e.g. to move the zero records out of
    // category 0 so that the category lists hold only the items a test sets.
    ScenarioBuilder& set_all_categories(std::uint8_t category) {
        for (auto& record : records_) record[item_field::category] = category;
        return *this;
    }

    // The file's bytes: the area before the items zero, cut to `length`.
    std::vector<std::uint8_t> bytes(std::size_t length = kItemAreaEnd) const {
        std::vector<std::uint8_t> out(static_cast<std::size_t>(kItemAreaEnd), 0);
        for (std::size_t n = 0; n < records_.size(); ++n) {
            std::copy(records_[n].begin(), records_[n].end(),
                      out.begin() + kItemAreaStart + static_cast<long>(n * kItemRecordSize));
        }
        out.resize(length, 0);
        return out;
    }

    void write(const std::filesystem::path& path, std::size_t length = kItemAreaEnd) const {
        const auto data = bytes(length);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) throw std::runtime_error("cannot create " + path.string());
        const bool written = std::fwrite(data.data(), 1, data.size(), out) == data.size();
        if (std::fclose(out) != 0 || !written) {
            throw std::runtime_error("cannot write " + path.string());
        }
    }

  private:
    std::array<ScenarioItemRecord, kItemCount> records_{};
};

// A fresh temporary directory standing in for the game's directory; removed
// with everything in it when the object goes.
// A temporary game directory.
using GameDirectory = TempDir;

}  // namespace vd::test_support
