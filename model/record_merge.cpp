/*
 * Merges a record three ways, driven by a table of field references. Both public overloads hand
 * their layout table to one template, which starts from the other side's record, copies in the
 * fields that differ between the two visit snapshots, then settles the bits outside the table. The
 * inputs stay untouched; the only state kept between calls is the mask of named bits.
 */
#include "model/record_merge.h"

#include <algorithm>
#include <span>

#include "model/record_layout.h"

namespace vd {

namespace {

template <typename Record>
bool field_differs(layout::FieldRef f, const Record& a, const Record& b) {
    if (f.is_spell()) {
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << f.bit());
        return ((a[f.offset()] ^ b[f.offset()]) & bit) != 0;
    }
    const auto begin = static_cast<std::ptrdiff_t>(f.offset());
    // One differing byte marks the whole field as changed, so a multi-byte value is taken whole
    // rather than mixed from two sides.
    return !std::equal(a.begin() + begin, a.begin() + begin + f.bytes(), b.begin() + begin);
}

template <typename Record>
void take_field(layout::FieldRef f, const Record& from, Record& into) {
    if (f.is_spell()) {
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << f.bit());
        // Neighbouring bits of the byte stay as they were: with bit 0x04, into 0x03 and from 0x0C
        // give 0x07.
        into[f.offset()] =
            static_cast<std::uint8_t>((into[f.offset()] & ~bit) | (from[f.offset()] & bit));
        return;
    }
    const auto begin = static_cast<std::ptrdiff_t>(f.offset());
    std::copy(from.begin() + begin, from.begin() + begin + f.bytes(), into.begin() + begin);
}

// The bits of each byte that some field names.
template <typename Record, std::size_t N>
Record named_bits(const std::array<layout::FieldRef, N>& fields) {
    Record mask{};
    for (const layout::FieldRef f : fields) {
        if (f.is_spell()) {
            mask[f.offset()] = static_cast<std::uint8_t>(mask[f.offset()] | (1u << f.bit()));
        } else {
            std::fill_n(mask.begin() + static_cast<std::ptrdiff_t>(f.offset()), f.bytes(), 0xFF);
        }
    }
    return mask;
}

template <typename Record, std::size_t N>
Record merge(const std::array<layout::FieldRef, N>& fields, const Record& entered,
             const Record& edited, const Record& theirs) {
    Record merged = theirs;
    for (const layout::FieldRef f : fields) {
        // The comparison leaves theirs out, so where both sides changed a field the player's value
        // wins.
        if (field_differs(f, entered, edited)) take_field(f, edited, merged);
    }
    // A byte no field names is its own field: the player's where the visit
    // changed it (a whole inventory entry picked from the list carries such
    // bytes), else theirs.
    static const Record named = named_bits<Record>(fields);
    for (std::size_t i = 0; i < merged.size(); ++i) {
        const auto unnamed = static_cast<std::uint8_t>(~named[i]);
        if (((entered[i] ^ edited[i]) & unnamed) != 0) {
            // Unnamed bits of a byte move together: named 0xF0, entered 0x01, edited 0x03 and
            // merged 0xA8 give 0xA3.
            merged[i] = static_cast<std::uint8_t>((merged[i] & named[i]) | (edited[i] & unnamed));
        }
    }
    return merged;
}

}  // namespace

CharacterRecord merge_visit(const CharacterRecord& entered, const CharacterRecord& edited,
                            const CharacterRecord& theirs) {
    return merge(layout::kCharacterRecord, entered, edited, theirs);
}

PositionRecord merge_visit(const PositionRecord& entered, const PositionRecord& edited,
                           const PositionRecord& theirs) {
    return merge(layout::kPositionRecord, entered, edited, theirs);
}

}  // namespace vd
