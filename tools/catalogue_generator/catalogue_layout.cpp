/*
 * Turns one item record into one catalogue row of at most kCatalogueRowMax characters.
 * catalogue_row_for settles the fixed rows first, then calls layout_row with ever tighter
 * compactions and keeps the first result that fits; a row is cut only when the tightest layout is
 * still too long. layout_row compares the compaction with < and >=, so a later stage keeps the
 * savings of the stages before it, and the order of the enum matters.
 */
#include "tools/catalogue_generator/catalogue_layout.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "common/item_format.h"

namespace vd {

namespace {

// Never shortens: a text already as wide as the column comes back unchanged, without a separating
// blank.
std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.resize(width, ' ');
    return text;
}

void trim_right(std::string& text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
}

const char* ability_name(std::size_t index, RowCompaction compaction) {
    // Same order as special_abilities: Sleep Plyze Poison Stone Drain KIA KO.
    static constexpr const char* kShort[] = {"SLP", "Plz", "PO", "Stn", "Drain", "KIA", "KO"};
    if (compaction >= RowCompaction::kShortestNames && index == 1) return "PZ";
    if (compaction >= RowCompaction::kShortNames) return kShort[index];
    return special_abilities[index].name;
}

// A percentage of 0 gives no entry at all. A KIA chance of 15 reads "KIA 15%" up to kShortNames
// and "KIA15%" from kTightAbilities on.
std::vector<std::string> ability_texts(const ScenarioItemRecord& record, RowCompaction compaction) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < special_abilities.size(); ++i) {
        const int percent = record[special_abilities[i].offset];
        if (percent == 0) continue;
        std::string text = ability_name(i, compaction);
        if (compaction < RowCompaction::kTightAbilities) text += ' ';
        text += std::to_string(percent) + "%";
        texts.push_back(std::move(text));
    }
    return texts;
}

void append_separated(std::string& body, const std::string& piece) {
    if (piece.empty()) return;
    if (!body.empty()) body += ' ';
    body += piece;
}

}  // namespace

std::string catalogue_name(const ScenarioItemRecord& record) {
    std::string name = item_name(record);
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // A control byte would move the cursor or ring the bell on every screen that shows it.
        if (byte < 32) c = '?';
        // Must come before the search below, which looks for "OF" in capitals. Bytes outside a to
        // z stay as they are.
        if (byte >= 'a' && byte <= 'z') c = static_cast<char>(byte - 'a' + 'A');
    }
    trim_right(name);

    bool has_of = false;
    // The longer phrase goes first: " OF " would also match inside " OF THE " and leave "THE"
    // behind. "Ring of the Magi" becomes "RING =/MAGI".
    for (const char* word : {" OF THE ", " OF "}) {
        for (std::size_t at; (at = name.find(word)) != std::string::npos;) {
            name.replace(at, std::strlen(word), " =/");
            has_of = true;
        }
    }
    // Only a single inner blank is replaced: "LONG SWORD" becomes "LONG/SWORD", while a name of
    // three words keeps its blanks.
    const std::size_t blank = name.find(' ');
    if (!has_of && blank != std::string::npos && blank > 0 && blank == name.rfind(' ') &&
        blank + 1 < name.size()) {
        name[blank] = '/';
    }
    return name;
}

std::string layout_row(const ScenarioItemRecord& record, RowCompaction compaction) {
    const std::string name = catalogue_name(record);
    std::size_t name_width = kCatalogueNameWidth;
    if (compaction >= RowCompaction::kTightName) name_width = std::min(name_width, name.size() + 2);
    if (compaction >= RowCompaction::kShortestNames) name_width = name.size() + 1;
    // At least one blank follows the name, so a name of 18 or more characters pushes its columns
    // to the right instead of running into them.
    std::string row = padded(name, std::max(name_width, name.size() + 1));

    const std::string damage = damage_range_text(record);
    const std::string hit = to_hit_text(record[item_field::to_hit]);
    const std::string ac = armor_class_text(record[item_field::armor_class]);
    const std::string regen = regeneration_text(record[item_field::regeneration]);
    const std::string cursed = record[item_field::cursed] != 0 ? "*C*" : "";
    const bool has_spell = record[item_field::spell] != 0;

    std::string body;
    if ((!damage.empty() || !ac.empty()) && compaction < RowCompaction::kNoBlankColumns) {
        // Fixed columns, so that rows of weapons and armour line up under each other.
        // A weapon's armour class is not shown: the damage range holds its place.
        if (!damage.empty()) {
            body = padded(damage, 4) + " " + padded(hit, 4);
        } else {
            body = hit.empty() ? padded(ac, 9) : ac + " " + hit;
        }
        // Empty fields keep their width here: 4+1+4+1+3+1+3 makes 17 characters, so after a
        // weapon's usual columns a spell starts at offset 18 of the body.
        body += " " + padded(regen, 3) + " " + padded(cursed, 3);
    } else {
        // Without damage or armour class the row keeps no columns: each field follows the last.
        for (const std::string& piece :
             damage.empty() ? std::vector{ac, hit} : std::vector{damage, hit}) {
            append_separated(body, piece);
        }
        append_separated(body, regen);
        append_separated(body, cursed);
    }
    if (has_spell) {
        append_separated(body,
                         spell_text(record[item_field::spell], record[item_field::spell_level]));
    }
    bool first_ability = true;
    for (const std::string& ability : ability_texts(record, compaction)) {
        // Only the first ability can touch the spell text, whose closing bracket still separates
        // the two; later ones keep their blank.
        const bool joined = first_ability && has_spell && compaction >= RowCompaction::kTightSpell;
        if (joined) {
            body += ability;
        } else {
            append_separated(body, ability);
        }
        first_ability = false;
    }

    row += body;
    // Padding of absent last fields must not count towards the length that catalogue_row_for
    // compares.
    trim_right(row);
    return row;
}

CatalogueRow catalogue_row_for(int item_number, const ScenarioItemRecord& record) {
    if (item_number == 0) return {kEmptyItemRow};
    // A name of nothing but blanks also counts as unused, because catalogue_name trims it to
    // nothing.
    if (catalogue_name(record).empty()) return {kUnusedItemRow};
    std::string text;
    for (auto compaction :
         {RowCompaction::kNone, RowCompaction::kShortNames, RowCompaction::kTightAbilities,
          RowCompaction::kTightSpell, RowCompaction::kTightName, RowCompaction::kNoBlankColumns,
          RowCompaction::kShortestNames}) {
        text = layout_row(record, compaction);
        if (text.size() <= kCatalogueRowMax) return {text};
    }
    // Whole fields go, never part of one: "KO7" would misstate a "KO 70%".
    const bool splits_field = text[kCatalogueRowMax] != ' ';
    text.resize(kCatalogueRowMax);
    if (splits_field) {
        // Falls back to the last blank. A spell joined to its first ability has no blank between
        // them, so both go together.
        const std::size_t blank = text.rfind(' ');
        if (blank != std::string::npos) text.resize(blank);
    }
    trim_right(text);
    return {text, true};
}

}  // namespace vd
