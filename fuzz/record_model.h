// A second, deliberately plain account of the character record's bulk edits
// and of the batch switch table, written from the record layout with literal
// offsets, to hold the program's own against.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/character_record.h"

namespace model {

using Record = vd::CharacterRecord;

// Stores the low byte first whatever the host's byte order: 512 is 0x0200, so the byte at `at`
// becomes 0 and the next one 2.
inline void set16(Record& r, std::size_t at, std::uint16_t v) {
    r[at] = static_cast<std::uint8_t>(v & 0xFF);
    r[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void copy16(Record& r, std::size_t to, std::size_t from) {
    r[to] = r[from];
    r[to + 1] = r[from + 1];
}
inline void fill(Record& r, std::size_t at, std::size_t count, std::uint8_t v) {
    for (std::size_t i = 0; i < count; ++i) r[at + i] = v;
}

inline void all_spells(Record& r) {
    fill(r, 542, 12, 255);
}
inline void full_spell_points(Record& r) {
    // Writes the twelve 16-bit values at 40, 42 and so on up to 62. These are the six pairs that
    // heal copies within, so both halves of each pair become 512.
    for (std::size_t at = 40; at < 64; at += 2) set16(r, at, 512);
}
inline void full_health(Record& r) {
    for (std::size_t at = 24; at < 32; at += 2) set16(r, at, 512);
}
inline void heal(Record& r) {
    // Each realm takes four bytes, the target first and its source two bytes on: realm 5 copies
    // bytes 62 and 63 to 60 and 61.
    for (int realm = 0; realm < 6; ++realm) copy16(r, 40 + 4 * realm, 42 + 4 * realm);
    copy16(r, 24, 26);
    copy16(r, 28, 30);
}
inline void cure(Record& r) {
    fill(r, 359, 9, 0);
}
inline void attributes_18(Record& r) {
    fill(r, 368, 8, 18);
}
inline void skills_100(Record& r) {
    fill(r, 376, 34, 100);
}
// The runs cover bytes 411 to 423 and 425 to 437; byte 424 between them is left as it was.
inline void resist(Record& r) {
    fill(r, 411, 13, 128);
    fill(r, 425, 13, 128);
}
inline void recharge(Record& r) {
    // The 20 entries of 12 bytes fill 64 to 303. Byte 6 is set in each, whatever the entry holds,
    // the last one at 298.
    for (int k = 0; k < 20; ++k) r[64 + 12 * k + 6] = 99;
}
inline void identify(Record& r) {
    // Keeps the top bit and clears the other seven: 0xC5 becomes 0x80 and 0x45 becomes 0.
    for (int k = 0; k < 20; ++k) r[64 + 12 * k + 7] &= 0x80;
}

struct Edit {
    const char* name;
    void (*program)(Record&);
    void (*model)(Record&);
};

inline const std::vector<Edit>& all_edits() {
    static const std::vector<Edit> edits = {
        {"all spells", vd::edit_all_spells, all_spells},
        {"full spell points", vd::edit_full_spell_points, full_spell_points},
        {"full health", vd::edit_full_health, full_health},
        {"heal", vd::edit_heal, heal},
        {"cure", vd::edit_cure, cure},
        {"attributes 18", vd::edit_attributes_18, attributes_18},
        {"skills 100", vd::edit_skills_100, skills_100},
        {"resist", vd::edit_resist, resist},
        {"recharge", vd::edit_recharge, recharge},
        {"identify", vd::edit_identify, identify},
    };
    return edits;
}

inline std::size_t first_difference(const Record& a, const Record& b) {
    // Equal records give a.size(), so a caller must compare with that before using the result as
    // an index.
    std::size_t i = 0;
    while (i < a.size() && a[i] == b[i]) ++i;
    return i;
}

struct Flags {
    bool attrib = false, heal = false, cure = false, identify = false;
    bool skill = false, recharge = false, spells = false, resist = false;
};

// The switch names as the usage text (/?) lists them, in its order: its lines
// "Name     - what it does", upper-cased ("#=?" and "Only=?,?" select no edit).
inline std::vector<std::string> usage_switch_names(const std::string& usage) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at < usage.size()) {
        const std::size_t end = std::min(usage.find('\n', at), usage.size());
        const std::string line = usage.substr(at, end - at);
        at = end + 1;
        std::size_t n = 0;
        while (n < line.size() && std::isalpha(static_cast<unsigned char>(line[n]))) ++n;
        std::size_t dash = n;
        while (dash < line.size() && line[dash] == ' ') ++dash;
        if (n == 0 || dash == n || line.compare(dash, 2, "- ") != 0) continue;
        std::string name = line.substr(0, n);
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        names.push_back(name);
    }
    return names;
}

// Which name a switch selects, derived from the names alone, not from the
// parser: its second character is the name's first letter; among the names
// that share that letter, the first (in the usage's order) whose letter where
// those names first differ is the switch's letter there, else the last of
// them. So /AL is ALL, /A ATTRIB; /SK SKILL, /S SPELLS; /REC RECHARGE, /RE RESIST.
inline std::string selected_name(const std::vector<std::string>& names, const std::string& w) {
    const auto at = [&](std::size_t n) {
        return n < w.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(w[n])))
                            : '\0';
    };
    std::vector<std::string> group;
    for (const std::string& name : names) {
        if (name[0] == at(1)) group.push_back(name);
    }
    if (group.size() <= 1) return group.empty() ? std::string() : group[0];
    std::size_t differ = 1;
    for (bool same = true; same; ++differ) {
        for (const std::string& name : group) same = same && name[differ] == group[0][differ];
        if (!same) break;
    }
    for (const std::string& name : group) {
        if (name[differ] == at(differ + 1)) return name;
    }
    return group.back();
}

// words[0] is the save file; the switches follow. `names` as usage_switch_names.
inline Flags parse_switches(const std::vector<std::string>& names,
                            const std::vector<std::string>& words) {
    const std::pair<const char*, bool Flags::*> flag_of[] = {
        {"ATTRIB", &Flags::attrib},     {"HEAL", &Flags::heal},     {"CURE", &Flags::cure},
        {"IDENTIFY", &Flags::identify}, {"SKILL", &Flags::skill},   {"RECHARGE", &Flags::recharge},
        {"SPELLS", &Flags::spells},     {"RESIST", &Flags::resist},
    };
    Flags f;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string name = selected_name(names, words[i]);
        for (const auto& [flag_name, flag] : flag_of) {
            if (name == "ALL" || name == flag_name) f.*flag = true;
        }
    }
    return f;
}

// No two of these edits write the same byte, so their order does not change the result. The
// closest are recharge and identify, at bytes 6 and 7 of the same entries.
inline void apply(const Flags& f, Record& r) {
    if (f.spells) all_spells(r);
    if (f.heal) heal(r);
    if (f.resist) resist(r);
    if (f.cure) cure(r);
    if (f.recharge) recharge(r);
    if (f.identify) identify(r);
    if (f.attrib) attributes_18(r);
    if (f.skill) skills_100(r);
}

inline std::string describe(const Flags& f) {
    std::string s;
    const auto add = [&](bool on, const char* name) {
        if (on) s += std::string(s.empty() ? "" : " ") + name;
    };
    add(f.attrib, "attrib");
    add(f.heal, "heal");
    add(f.cure, "cure");
    add(f.identify, "identify");
    add(f.skill, "skill");
    add(f.recharge, "recharge");
    add(f.spells, "spells");
    add(f.resist, "resist");
    return s.empty() ? "(none)" : s;
}

}  // namespace model
