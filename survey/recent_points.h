#pragma once
// A bounded memory of named points: the most recently stored `capacity`
// names, each with the last value stored under it. Storing a name makes it
// the most recent; beyond the capacity the least recent name is forgotten.
// Memory stays bounded by the capacity however many names pass through.

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

namespace r326 {

template <class Value>
class RecentPoints {
public:
    // `capacity` of at least 1.
    explicit RecentPoints(std::size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}

    // Stores `value` under `name`, replacing what was stored before.
    void Put(const std::string& name, const Value& value)
    {
        const auto found = entries_.find(name);
        if (found != entries_.end()) {
            found->second.first = value;
            order_.splice(order_.end(), order_, found->second.second);
            return;
        }
        if (entries_.size() == capacity_) {
            entries_.erase(order_.front());
            order_.pop_front();
            forgotten_ = true;
        }
        order_.push_back(name);
        entries_.emplace(name, std::make_pair(value, std::prev(order_.end())));
    }

    // The value stored under `name`, or nullptr when none is remembered.
    const Value* Find(const std::string& name) const
    {
        const auto found = entries_.find(name);
        return found == entries_.end() ? nullptr : &found->second.first;
    }

    std::size_t Size() const { return entries_.size(); }
    std::size_t Capacity() const { return capacity_; }
    // True once any name has been forgotten.
    bool Forgotten() const { return forgotten_; }

private:
    using Order = std::list<std::string>;
    std::size_t capacity_;
    Order order_;  // least recent first
    std::unordered_map<std::string, std::pair<Value, Order::iterator>> entries_;
    bool forgotten_ = false;
};

}  // namespace r326
