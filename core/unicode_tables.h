// Shapes of the built-in Unicode 16.0 tables; the data are generated into unicode_tables.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sln::unicode_data {

// Every table is sorted by its key and searched by binary search.

// A code point and its mapping in kMappingPool, packed as start * 8 + count.
struct MappingEntry {
  char32_t code_point;
  uint32_t mapping;
};

struct CombiningClassEntry {
  char32_t code_point;
  uint8_t combining_class;
};

// key = first * 2^21 + second.
struct CompositeEntry {
  uint64_t key;
  char32_t composite;
};

// A code point has the class of the last range starting at or below it.
struct ClassRange {
  char32_t start;
  uint8_t code_point_class;
};

extern const char32_t kMappingPool[];
extern const size_t kMappingPoolCount;
extern const MappingEntry kDecompositions[];  // full canonical decompositions, Hangul aside
extern const size_t kDecompositionsCount;
extern const CombiningClassEntry kCombiningClasses[];  // non-zero classes only
extern const size_t kCombiningClassesCount;
extern const CompositeEntry kComposites[];  // primary composites, exclusions left out
extern const size_t kCompositesCount;
extern const MappingEntry kUpperCase[];  // full mappings, unconditional special casing
extern const size_t kUpperCaseCount;
extern const MappingEntry kLowerCase[];
extern const size_t kLowerCaseCount;
extern const ClassRange kClassRanges[];
extern const size_t kClassRangesCount;

}  // namespace sln::unicode_data
