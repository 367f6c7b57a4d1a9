// Writes the sample game's two save files into a directory:
//   SAVEGAME.DBS  a full party of six
//   PARTY4.DBS    a party of four; slots 1 and 2 lie over other saved-game
//                 data whose first bytes are no name
// Both are deterministic: the same bytes on every run and every machine.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "model/character_record.h"
#include "model/record_layout.h"

namespace {

using vd::CharacterRecord;
namespace layout = vd::layout;

// xorshift32: small, fixed, and the same everywhere.
class Random {
  public:
    // The seed must not be zero: shifting and xoring zero gives zero, so the generator would
    // return nothing else from then on.
    explicit Random(std::uint32_t seed) : state_(seed) {}
    // Every call advances the one state, so the position of a draw in the sequence decides its
    // value. Adding, dropping or reordering a draw anywhere changes the bytes that follow it in
    // the same file.
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Both ends are included, and `high` must not lie below `low`. For 6 and 17 the remainder is
    // taken by 12, giving 0 to 11, hence 6 to 17. An equal pair such as 0 and 0 returns that value
    // but still uses up a draw.
    int between(int low, int high) {
        return low + static_cast<int>(next() % static_cast<std::uint32_t>(high - low + 1));
    }
    // Takes the top eight bits of the draw, so filling n bytes costs n draws.
    std::uint8_t byte() { return static_cast<std::uint8_t>(next() >> 24); }

  private:
    std::uint32_t state_;
};

// Items of the sample scenario with the bytes an inventory entry copies from them.
struct SampleItem {
    std::int16_t item;
    std::uint8_t category;
    std::uint8_t weight;
    std::uint8_t property_a;
    std::uint8_t property_b;
    std::uint8_t regeneration;
    std::uint8_t armor_class;
    // Decides whether make_character draws a charge count from 0 to 25 or stores 0 without
    // drawing.
    bool has_charges;
};

constexpr SampleItem kItems[] = {
    {1, 0, 10, 46, 1, 0, 0, false},     {5, 0, 25, 39, 7, 0, 0, false},
    {23, 1, 52, 5, 7, 0, 0, false},     {46, 4, 2, 36, 4, 0, 0, true},
    {69, 2, 3, 63, 7, 0, 0, true},      {92, 1, 47, 8, 2, 0, 0, false},
    {115, 6, 13, 0, 4, 0x01, 4, false}, {138, 7, 71, 10, 5, 0, 3, false},
    {161, 9, 19, 24, 4, 0, 1, false},   {184, 11, 76, 18, 2, 0, 3, false},
    {207, 1, 40, 40, 5, 0x17, 0, true}, {230, 4, 6, 11, 1, 0, 0, true},
    {253, 7, 207, 60, 4, 0, 4, false},  {276, 12, 5, 17, 7, 0, 0, true},
    {299, 12, 5, 55, 6, 0, 0, true},    {322, 13, 1, 12, 0, 0, 0, true},
    {345, 13, 1, 31, 1, 0, 0, true},    {391, 14, 31, 41, 3, 0, 0, false},
    {414, 14, 14, 33, 0, 0, 0, true},   {460, 15, 5, 51, 3, 0, 0, false},
    {483, 15, 1, 10, 6, 0, 0, false},   {506, 15, 10, 45, 6, 0, 0, false},
    {529, 16, 2, 19, 5, 0, 0, true},    {552, 16, 2, 36, 4, 0, 0, true},
};
// Follows the table, now 24 entries, so rows can be added without touching the draw that picks
// one; the picks themselves would change.
constexpr int kItemChoices = sizeof(kItems) / sizeof(kItems[0]);

// Status bytes as the game leaves them: some identified, some not, some with
// the high bit that identification keeps.
constexpr std::uint8_t kFlagChoices[] = {0x00, 0x01, 0x03, 0x7F, 0x80, 0x81, 0xFF, 0x40};

struct Hero {
    const char* name;  // the whole 8-byte field, NUL-padded; bytes after a NUL may remain
    // Given by hand because a length scan would stop at the first NUL: "ISELDA\0N" counts 8 bytes,
    // and the N after the NUL has to reach the record.
    std::size_t name_bytes;
    std::uint32_t experience;
    std::uint32_t gold;
    std::uint16_t hit_points, max_hit_points, stamina, max_stamina;
    // False gives zero spell points and an all-zero spell field; true draws both at random.
    bool caster;
    std::uint8_t race, gender, job, rank;
    // Inventory entries to fill, counted from entry 0. A number above the record's entry count
    // just fills them all.
    int items;
};

// Does no range check: `offset + count` must stay within the record.
void fill_random(CharacterRecord& r, std::size_t offset, std::size_t count, Random& random) {
    for (std::size_t i = 0; i < count; ++i) r[offset + i] = random.byte();
}

// Looks the field up by its layout id, so its place and width come from the layout and are not
// repeated here.
void set(CharacterRecord& r, std::string_view id, std::int64_t value) {
    layout::set_value(layout::character_field(id), r, value);
}
// `entry` counts from 0, and `id` names a member within one inventory entry rather than a field of
// the character.
void set_member(CharacterRecord& r, int entry, std::string_view id, std::int64_t value) {
    layout::set_value(layout::entry_member(layout::inventory_member(id), entry), r, value);
}
// Each field of one part of the record, in the layout's order, set to what `value` draws.
template <typename Value>
void set_group(CharacterRecord& r, layout::Group group, Value value) {
    // `value` is called for matching fields only, so fields of other groups cost no draw.
    for (const layout::FieldRef& f : layout::kCharacterRecord) {
        if (f.field->group == group) layout::set_value(f, r, value());
    }
}

// Works from noise towards meaning: the whole record is filled at random first, then the known
// fields are written over it. The generator is shared with the caller, so a character depends on
// everything drawn before it, including the characters made earlier for the same file.
CharacterRecord make_character(const Hero& hero, Random& random) {
    CharacterRecord r{};
    // Reserved areas hold whatever the game put there; the editor carries them through.
    fill_random(r, 0, r.size(), random);
    const layout::Field& name = layout::character_field("name");
    // Writes the full width of the field, with zeros past `name_bytes`; otherwise the random fill
    // would show through behind a short name such as "KORVEN".
    for (std::size_t i = 0; i < static_cast<std::size_t>(name.width); ++i) {
        r[name.offset + i] = i < hero.name_bytes ? static_cast<std::uint8_t>(hero.name[i]) : 0;
    }
    set(r, "exp_points", hero.experience);
    set(r, "monsters_killed", hero.experience / 977);
    set(r, "gold", hero.gold);
    set(r, "hp", hero.hit_points);
    set(r, "max_hp", hero.max_hit_points);
    set(r, "stamina", hero.stamina);
    set(r, "max_stamina", hero.max_stamina);
    // Fields without a maximum are skipped here; a maximum is written together with its current
    // value. It is drawn first because it bounds the current value, so the current never exceeds
    // it. Without spell points the second draw is between 0 and 0, which stores 0 but still
    // advances the generator.
    for (const layout::Field& f : layout::kCharacterFields) {
        if (f.group != layout::Group::kSpellPoints || !layout::maximum_of(f)) continue;
        const int maximum = hero.caster ? random.between(0, 60) : 0;
        layout::set_value(*layout::maximum_of(f), r, maximum);
        layout::set_value(f, r, random.between(0, maximum));
    }
    for (int k = 0; k < layout::character_field("items").count; ++k) {
        // Clears every entry before deciding whether to fill it, so that entries past the hero's
        // item count read as zero instead of keeping the random fill.
        for (const layout::Field& m : layout::kInventoryMembers) set_member(r, k, m.id, 0);
        if (k >= hero.items) continue;
        // Entries are picked independently, so one hero can carry the same item twice.
        const SampleItem& item = kItems[random.between(0, kItemChoices - 1)];
        set_member(r, k, "item", item.item);
        set_member(r, k, "weight", item.weight);
        set_member(r, k, "state_a", random.between(0, 3));
        set_member(r, k, "category", item.category);
        set_member(r, k, "property_b", item.property_b);
        set_member(r, k, "charges", item.has_charges ? random.between(0, 25) : 0);
        // The range 0 to 7 matches the eight values of kFlagChoices and must change with that
        // array.
        set_member(r, k, "flags", kFlagChoices[random.between(0, 7)]);
        set_member(r, k, "state_b", random.between(0, 1));
        set_member(r, k, "property_a", item.property_a);
        set_member(r, k, "regeneration", item.regeneration);
        set_member(r, k, "armor_class", item.armor_class);
    }
    // One field in six on average gets a value from 1 to 9; the others are 0.
    set_group(r, layout::Group::kAilments,
              [&] { return random.between(0, 5) == 0 ? random.between(1, 9) : 0; });
    set_group(r, layout::Group::kAttributes, [&] { return random.between(6, 17); });
    set_group(r, layout::Group::kSkills,
              [&] { return random.between(0, 4) == 0 ? 0 : random.between(1, 78); });
    // A current resistance lies a little above its base: base and current drawn in pairs.
    for (const layout::Field& base : layout::kCharacterFields) {
        if (base.group != layout::Group::kBaseResistances) continue;
        // Drops the first five characters of the base field's id and puts "current_" in their
        // place, so "base_x" would give "current_x". The ids of this group must keep a prefix of
        // that length and a partner of that name. The sum stored there is at most 40 + 10 = 50, so
        // the cast to a byte loses nothing.
        const std::string current = "current_" + std::string(base.id.substr(5));
        const int value = random.between(0, 40);
        layout::set_value(base, r, value);
        set(r, current, static_cast<std::uint8_t>(value + random.between(0, 10)));
    }
    const layout::Field& spells = layout::character_field("spells");
    for (std::size_t i = 0; i < static_cast<std::size_t>(spells.width); ++i) {
        r[spells.offset + i] = hero.caster ? random.byte() : 0;
    }
    set(r, "portrait", random.between(0, 47));
    set(r, "race", hero.race);
    set(r, "gender", hero.gender);
    set(r, "class", hero.job);
    set(r, "rank", hero.rank);
    return r;
}

// Map flags, counters, text and empty stretches: what a saved game holds
// before its party.
std::vector<std::uint8_t> other_game_data(std::size_t size, Random& random) {
    // `size` must be at least 37, since the header text takes bytes 16 to 36.
    std::vector<std::uint8_t> data(size);
    const std::string header = "QUELLMARCH SAVED GAME";
    for (std::size_t i = 0; i < size; ++i) {
        // Runs of 512 bytes repeat in a cycle of four: zeros, small values from 0 to 3, then two
        // runs of random bytes. Byte 600 falls in run 1, and byte 2048 starts again with zeros.
        const std::size_t block = (i / 512) % 4;
        if (block == 0) {
            data[i] = 0;
        } else if (block == 1) {
            data[i] = static_cast<std::uint8_t>(random.between(0, 3));
        } else {
            data[i] = random.byte();
        }
    }
    // Comes after the fill, which would otherwise wipe the text; it lands in the first run of
    // zeros.
    for (std::size_t i = 0; i < header.size(); ++i)
        data[16 + i] = static_cast<std::uint8_t>(header[i]);
    return data;
}

// The place is measured back from the end of the file and depends on the party size, so the file
// must already have its final length. The span is a view into the vector, and the values go
// straight into `file`.
void put_position(std::vector<std::uint8_t>& file, std::size_t party, std::uint16_t map,
                  std::uint16_t x, std::uint16_t y, std::uint16_t sub_map, std::uint16_t facing) {
    const std::size_t at = file.size() - vd::position_distance_from_end(static_cast<int>(party));
    vd::ByteSpan record(file.data() + at, vd::kPositionRecordSize);
    layout::set_value(layout::position_field("map"), record, map);
    layout::set_value(layout::position_field("x"), record, x);
    layout::set_value(layout::position_field("y"), record, y);
    layout::set_value(layout::position_field("sub_map"), record, sub_map);
    layout::set_value(layout::position_field("facing"), record, facing);
}

// `slot` counts from 0 and is located from the end of the file, so the party area must have been
// added before the call.
void put_record(std::vector<std::uint8_t>& file, int slot, const CharacterRecord& record) {
    const std::size_t at = file.size() - vd::slot_distance_from_end(slot);
    std::copy(record.begin(), record.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing before the test flushes the buffered bytes, so a late write error still sets the
    // stream's failure state. That state also keeps a failed open or write, which lets one test
    // cover all three.
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_sample_game: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Each file starts its own generator from a fixed seed, so changes to one party leave the other
// file's bytes alone.
std::vector<std::uint8_t> full_party() {
    Random random(0x5EED0006u);
    constexpr Hero kHeroes[] = {
        {"BRANDOCK", 8, 1843210, 21877, 142, 150, 98, 120, false, 0, 0, 0, 12, 14},
        {"ISELDA\0N", 8, 1502987, 4410, 61, 77, 80, 80, true, 1, 1, 3, 11, 12},
        {"KORVEN", 6, 1633004, 912, 90, 96, 101, 134, false, 4, 0, 7, 12, 16},
        {"MIRABEL", 7, 1210577, 15023, 48, 66, 70, 90, true, 2, 1, 5, 10, 11},
        {"O'DARRO", 7, 1388120, 300, 88, 88, 77, 104, true, 8, 0, 10, 11, 13},
        {"THESSA", 6, 987654, 65535, 55, 70, 60, 60, true, 6, 1, 12, 9, 20},
    };
    std::vector<std::uint8_t> file = other_game_data(21736, random);
    // The added bytes are zero until the slots are written. All distances from the end rely on
    // this length, so the resize has to come before put_record and put_position.
    file.resize(file.size() + vd::kPartyBytes);
    for (int slot = 0; slot < vd::kSlotCount; ++slot)
        put_record(file, slot, make_character(kHeroes[slot], random));
    put_position(file, 6, 3, 12, 7, 2, 1);
    return file;
}

std::vector<std::uint8_t> party_of_four() {
    Random random(0x5EED0004u);
    constexpr Hero kHeroes[] = {
        {"GALWEN", 6, 402118, 1200, 64, 64, 50, 72, false, 3, 1, 1, 7, 10},
        {"RUSK\0ER", 7, 388015, 77, 31, 58, 66, 66, false, 9, 0, 2, 6, 9},
        {"ELSPETH", 7, 421900, 5320, 40, 44, 38, 52, true, 5, 1, 4, 7, 8},
        {"DORIN", 5, 356002, 18, 70, 71, 40, 40, true, 7, 0, 9, 6, 12},
    };
    std::vector<std::uint8_t> file = other_game_data(20976, random);
    file.resize(file.size() + vd::kPartyBytes);
    // The party fills the last four slots; slots 1 and 2 hold the game's own data.
    for (std::size_t i = file.size() - vd::kPartyBytes; i < file.size() - 4 * vd::kRecordSize;
         ++i) {
        file[i] = random.byte();
    }
    const std::uint8_t slot1[8] = {0xB4, 0x00, 0x1A, 0x03, 0x00, 0x00, 0x91, 0x00};
    const std::uint8_t slot2[8] = {0x02, 0x00, 0x2C, 0x01, 0xFF, 0xFF, 0x00, 0x00};
    // Must follow the random fill, which would overwrite these bytes. Only the first eight bytes
    // of each slot are fixed; the rest keeps its noise.
    std::copy(slot1, slot1 + 8,
              file.end() - static_cast<std::ptrdiff_t>(vd::slot_distance_from_end(0)));
    std::copy(slot2, slot2 + 8,
              file.end() - static_cast<std::ptrdiff_t>(vd::slot_distance_from_end(1)));
    // Heroes 0 to 3 go to slot indexes 2 to 5, the end of the party area.
    for (int i = 0; i < 4; ++i) put_record(file, 2 + i, make_character(kHeroes[i], random));
    put_position(file, 4, 11, 25, 3, 0, 2);
    return file;
}

}  // namespace

// Returns 2 for wrong usage and 1 when a file cannot be written. The directory must exist already,
// as opening a stream does not create it.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(
            stderr,
            "usage: make_sample_game OUTDIR\n"
            "writes OUTDIR/SAVEGAME.DBS (party of six) and OUTDIR/PARTY4.DBS (party of four)\n");
        return 2;
    }
    const std::string dir = argv[1];
    // A failure here stops before the second file is built; a failure on the second leaves the
    // first in place.
    if (!write_file(dir + "/SAVEGAME.DBS", full_party())) return 1;
    if (!write_file(dir + "/PARTY4.DBS", party_of_four())) return 1;
    return 0;
}
