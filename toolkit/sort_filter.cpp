/*
 * Sorts fixed-size records and strips characters from a text, both in place; records are swapped
 * byte by byte, so they must be plain data.
 */
#include "toolkit/sort_filter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tk {

void shell_sort(void* records, std::size_t count, std::size_t record_size,
                const RecordCompare& compare) {
    if (records == nullptr || record_size == 0) return;
    auto* bytes = static_cast<std::uint8_t*>(records);
    auto at = [&](std::size_t index) { return bytes + index * record_size; };
    for (std::size_t gap = count / 2; gap > 0; gap /= 2) {
        for (std::size_t i = gap; i < count; ++i) {
            for (std::size_t j = i - gap; compare(at(j), at(j + gap)) > 0; j -= gap) {
                std::swap_ranges(at(j), at(j) + record_size, at(j + gap));
                // j is unsigned, so taking gap from a smaller j would wrap; the record is already
                // first in its chain.
                if (j < gap) break;
            }
        }
    }
}

int filter_characters(char* text, const char* remove) {
    if (text == nullptr) return 0;
    char* kept = text;
    for (const char* c = text; *c != '\0'; ++c) {
        // kept never runs ahead of c, so no unread character is overwritten.
        if (remove == nullptr || std::strchr(remove, *c) == nullptr) *kept++ = *c;
    }
    *kept = '\0';
    return static_cast<int>(kept - text);
}

}  // namespace tk
