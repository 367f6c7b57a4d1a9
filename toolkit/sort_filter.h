// Two small utilities of the toolkit: a Shell sort over fixed-size records and
// a filter that strips a set of characters from a text.
#pragma once

#include <cstddef>
#include <functional>

namespace tk {

// Above 0 when the first record belongs after the second.
using RecordCompare = std::function<int(const void* first, const void* second)>;

// Sorts `count` records of `record_size` bytes in place. Not stable.
void shell_sort(void* records, std::size_t count, std::size_t record_size,
                const RecordCompare& compare);

// Removes from the zero-terminated `text` every character that occurs in
// `remove`, closing the gaps, and returns the new length.
int filter_characters(char* text, const char* remove);

}  // namespace tk
