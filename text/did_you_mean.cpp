#include "text/did_you_mean.h"

#include <algorithm>

#include "tools/r326-import/output_formats.h"

namespace r326 {

namespace {

// Suggestions are made for names at most this many edits away, and at most
// a third of the name.
constexpr std::size_t kMostSuggestedEdits = 2;
constexpr std::size_t kNameCharsPerEdit = 3;

}  // namespace

std::size_t EditDistance(const std::string& a, const std::string& b)
{
    // Three rows of the distance table: d[i][j] is the distance of the
    // first i characters of a and the first j of b.
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            row[j] = std::min({previous[j] + 1, row[j - 1] + 1, substitution});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        before.swap(previous);
        previous.swap(row);
    }
    return previous[b.size()];
}

std::string NearestName(const std::string& given, const std::vector<std::string>& candidates)
{
    const std::string* best = nullptr;
    std::size_t bestDistance = 0;
    for (const std::string& candidate : candidates) {
        const std::size_t distance = EditDistance(given, candidate);
        if (best == nullptr || distance < bestDistance) {
            best = &candidate;
            bestDistance = distance;
        }
    }
    const std::size_t allowed =
        std::min(kMostSuggestedEdits, std::max<std::size_t>(1, given.size() / kNameCharsPerEdit));
    if (best == nullptr || bestDistance == 0 || bestDistance > allowed) return {};
    return *best;
}

std::string DidYouMean(const std::string& given, const std::vector<std::string>& candidates)
{
    const std::string nearest = NearestName(Lower(given), candidates);
    return nearest.empty() ? std::string() : " (did you mean '" + nearest + "'?)";
}

}  // namespace r326
