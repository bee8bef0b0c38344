#pragma once
// Unicode tables behind unicode_lower (generated, sorted by code point).
#include <cstddef>

namespace vm::lower_case_data {

struct SingleMapping { char32_t from, to; };
struct MultiMapping { char32_t from; char32_t to[3]; int count; };
struct Range { char32_t first, last; };

extern const SingleMapping kSingle[];
extern const size_t kSingleCount;
extern const MultiMapping kMulti[];
extern const size_t kMultiCount;
extern const Range kCased[];
extern const size_t kCasedCount;
extern const Range kCaseIgnorable[];
extern const size_t kCaseIgnorableCount;

}  // namespace vm::lower_case_data
