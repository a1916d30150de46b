#pragma once

#include <cstdint>
#include <map>
#include <vector>

class TpStateIcons;

/// The icons of one tablet, owned, in the order they were added, with a
/// lookup by id. It takes no more than its capacity; a later icon with an
/// id already listed takes the lookup over while both stay listed.
/// Threads: UI thread only.
class TpStateIconList {
public:
    explicit TpStateIconList(int32_t capacity);
    ~TpStateIconList();
    TpStateIconList(const TpStateIconList&) = delete;
    TpStateIconList& operator=(const TpStateIconList&) = delete;

    /// Takes the icon; false (storing nothing, the caller keeps it) when
    /// the list is full.
    bool add(TpStateIcons* icon);
    /// Deletes every icon.
    void clear();
    TpStateIcons* find(int32_t id) const;
    /// Null outside 0 .. size - 1.
    TpStateIcons* at(int32_t i) const;
    int32_t size() const { return static_cast<int32_t>(icons_.size()); }
    int32_t capacity() const { return capacity_; }
    void setCapacity(int32_t capacity) { capacity_ = capacity; }
    /// Index of the last icon added, -1 when empty.
    int32_t lastIndex() const { return lastIndex_; }

private:
    std::map<int32_t, TpStateIcons*> byId_;
    std::vector<TpStateIcons*> icons_;
    int32_t capacity_;
    int32_t lastIndex_ = -1;
};
