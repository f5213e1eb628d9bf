/*
 * Maps job lines to downloads through firstLines_, the sorted start lines of the downloads begun
 * so far. Begin appends to it, DownloadOf searches it, and the other line look-ups build on that
 * index. mutex_ guards firstLines_ alone, as labels_ stays unchanged after construction.
 */
#include "reading/job_downloads.h"

#include <algorithm>
#include <utility>

namespace r326 {

JobDownloads::JobDownloads(std::vector<std::string> labels) : labels_(std::move(labels))
{
    if (labels_.empty()) labels_.emplace_back();
    firstLines_.reserve(labels_.size());
    firstLines_.push_back(1);
}

void JobDownloads::Begin(std::size_t download, std::uint64_t firstLine)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (download != firstLines_.size() || download >= labels_.size()) return;
    // Not below the previous start: upper_bound in DownloadOf needs sorted entries.
    firstLines_.push_back(std::max(firstLine, firstLines_.back()));
}

std::size_t JobDownloads::DownloadOf(std::uint64_t line) const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto after = std::upper_bound(firstLines_.begin(), firstLines_.end(), line);
    return after == firstLines_.begin() ? 0 : static_cast<std::size_t>(after - firstLines_.begin()) - 1;
}

std::uint64_t JobDownloads::LineIn(std::uint64_t line) const
{
    if (line == 0) return 0;
    // Called before locking, since DownloadOf takes the same non-recursive mutex; entries are only
    // appended, so the index stays valid.
    const std::size_t download = DownloadOf(line);
    const std::lock_guard<std::mutex> lock(mutex_);
    return line - firstLines_[download] + 1;
}

std::string JobDownloads::Where(std::uint64_t line) const
{
    return labels_[DownloadOf(line)] + ":" + std::to_string(LineIn(line));
}

std::string JobDownloads::LineName(std::uint64_t line) const
{
    std::string name = "line " + std::to_string(LineIn(line));
    if (Several()) name += " of " + labels_[DownloadOf(line)];
    return name;
}

std::string JobDownloads::JobLabel() const
{
    std::string label;
    for (const std::string& name : labels_) label += (label.empty() ? "" : ", ") + name;
    return label;
}

}  // namespace r326
