#pragma once
// The suggestion for a name that is not known (an option, a format, a
// point code): the nearest known one, when near enough to be what was meant.

#include <cstddef>
#include <string>
#include <vector>

namespace r326 {

// The edit distance of `a` and `b` (optimal string alignment): the fewest
// single-character insertions, deletions, substitutions and swaps of two
// neighbours that turn one into the other.
std::size_t EditDistance(const std::string& a, const std::string& b);

// The candidate nearest `given`, case counting, the first of equally near
// ones; empty when none is near enough: at most two edits away, and at most
// one edit per three characters of `given` (one for a shorter name), or
// when `given` is a candidate.
std::string NearestName(const std::string& given, const std::vector<std::string>& candidates);

// " (did you mean 'X'?)" for the candidate nearest `given` in lower case,
// the first of equally near ones; empty when none is near enough: at most
// two edits away, and at most one edit per three characters of `given`
// (one for a shorter name), or when `given` is a candidate.
std::string DidYouMean(const std::string& given, const std::vector<std::string>& candidates);

}  // namespace r326
