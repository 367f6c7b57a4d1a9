/*
 * Supplies the one definition of the spell name table that the header declares extern, as constant
 * data that is looked up by position.
 */
#include "common/spell_names.h"

namespace vd {

// The position is the spell number, so inserting, removing or sorting a name renumbers those after
// it; the numbers beside the entries are only a reading aid. Within 0 to 95 such a move would also
// attach names to the wrong bits of a character's spell set: bit 13 belongs to "Terror", for
// example. The names from "Holy Water" (96) to "Invisibility" (101) lie beyond that set. The array
// size comes from kSpellNameCount: an extra name does not compile, while a missing one leaves a
// null pointer at the end. Indexing with [] is unchecked, so a number must be tested against the
// count first.
const std::array<const char*, kSpellNameCount> spell_names = {
    "Energy Blast",     // 0
    "Blinding Flash",   // 1
    "Psionic Fires",    // 2
    "Fireball",         // 3
    "Fire Shield",      // 4
    "Dazzling Lights",  // 5
    "Fire Bomb",        // 6
    "Lightning",        // 7
    "Prismic Missile",  // 8
    "Firestorm",        // 9
    "NuclearBlast",     // 10
    "Chilling Touch",   // 11
    "Stamina",          // 12
    "Terror",           // 13
    "Weaken",           // 14
    "Slow",             // 15
    "Haste",            // 16
    "Cure Paralysis",   // 17
    "Ice Shield",       // 18
    "Restfull",         // 19
    "Iceball",          // 20
    "Paralyze",         // 21
    "Supreman",         // 22
    "Deep Freeze",      // 23
    "Draining Cloud",   // 24
    "Cure Disease",     // 25
    "Poison",           // 26
    "Missile Shield",   // 27
    "Shrill Sound",     // 28
    "Stink Bomb",       // 29
    "Air Pocket",       // 30
    "Silence",          // 31
    "Poison Gas",       // 32
    "Cure Poison",      // 33
    "Whirlwind",        // 34
    "Purify Air",       // 35
    "Deadly Poison",    // 36
    "Levitate",         // 37
    "Toxic Vapors",     // 38
    "Noxious Fumes",    // 39
    "Asphyxiation",     // 40
    "Deadly Air",       // 41
    "Death Cloud",      // 42
    "Acid Splash",      // 43
    "Itching Skin",     // 44
    "Armor Shield",     // 45
    "Direction",        // 46
    "Knock Knock",      // 47
    "Blades",           // 48
    "Armorplate",       // 49
    "Web",              // 50
    "Whipping Rocks",   // 51
    "Acid Bomb",        // 52
    "Armormelt",        // 53
    "Crush",            // 54
    "Create Life",      // 55
    "Cure Stone",       // 56
    "Mental Attack",    // 57
    "Sleep",            // 58
    "Bless",            // 59
    "Charm",            // 60
    "Cure Lesser Cnd",  // 61
    "Divine Trap",      // 62
    "Detect Secret",    // 63
    "Identify",         // 64
    "Confusion",        // 65
    "Watchbells",       // 66
    "Hold Monsters",    // 67
    "Mind Read",        // 68
    "Sane Mind",        // 69
    "Psionic Blast",    // 70
    "Illusion",         // 71
    "Wizard Eye",       // 72
    "Spooks",           // 73
    "Death",            // 74
    "Locate Object",    // 75
    "Mind Flay",        // 76
    "Locate Person",    // 77
    "Heal Wounds",      // 78
    "Make Wounds",      // 79
    "Magic Missile",    // 80
    "Dispel Undead",    // 81
    "Enchanted Blade",  // 82
    "Blink",            // 83
    "Magic Screen",     // 84
    "Conjuration",      // 85
    "Anti-Magic",       // 86
    "Remove Curse",     // 87
    "Healthfull",       // 88
    "Lifesteal",        // 89
    "Astral Gate",      // 90
    "Zap Undead",       // 91
    "Recharge",         // 92
    "Word of Death",    // 93
    "Resurrection",     // 94
    "Death Wish",       // 95
    "Holy Water",       // 96
    "HelpFood",         // 97
    "MagicFood",        // 98
    "Map",              // 99
    "Restore Life",     // 100
    "Invisibility",     // 101
};

}  // namespace vd
