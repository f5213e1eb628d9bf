#pragma once
// The downloads of one job, imported one after another, and where each
// begins in the job's count of lines. The host counts the lines of a job
// on from download to download, as if the files followed each other
// (download 2's first line comes after download 1's last), so that a line
// number alone names one line of one download wherever it travels (the
// survey's checks, the adjustment's observations); this table turns such a
// job line back into the download's name and its own line for every
// message. A job of one download has job lines equal to its own.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace r326 {

class JobDownloads {
public:
    // The downloads' names in messages (a path, or "<stdin>"), in the
    // order they are imported; at least one (an empty list is taken as one
    // download with an empty name). The first begins at job line 1.
    explicit JobDownloads(std::vector<std::string> labels);

    std::size_t Size() const { return labels_.size(); }
    bool Several() const { return labels_.size() > 1; }
    const std::string& Label(std::size_t download) const { return labels_[download]; }

    // Download `download` (1 to Size() - 1, in order) begins at job line
    // `firstLine`, after every line of the download before it (a line
    // before the previous download's first is taken as that one). A call
    // out of order or beyond Size() - 1 does nothing. May be called while
    // another thread looks lines up.
    void Begin(std::size_t download, std::uint64_t firstLine);

    // The download that job line `line` is in: the last begun whose first
    // line is not after it (line 0, "not known", is in the first).
    std::size_t DownloadOf(std::uint64_t line) const;
    // Job line `line` as the line of its own download, counted from 1; 0
    // stays 0.
    std::uint64_t LineIn(std::uint64_t line) const;
    // "LABEL:LINE" of job line `line`, as compilers name a line.
    std::string Where(std::uint64_t line) const;
    // Job line `line` in a sentence: "line 30", and in a job of several
    // downloads "line 30 of day2.txt".
    std::string LineName(std::uint64_t line) const;
    // The whole job in a message: the one download's label, or the labels
    // joined by ", ".
    std::string JobLabel() const;

private:
    std::vector<std::string> labels_;
    std::vector<std::uint64_t> firstLines_;  // of each begun download
    mutable std::mutex mutex_;  // Begin on the reader's thread, look-ups on the survey's
};

}  // namespace r326
