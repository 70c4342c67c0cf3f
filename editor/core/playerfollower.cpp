/*
 * Translates byte offsets of the text as it was played into units of the text as it is after
 * typing. Messages read from the channel become requests in Handle; starts_ leads from a byte to a
 * played unit, and the recorded edits, replayed from the first, lead from there to the present.
 * Lit notes are kept as played bytes and worked out anew by Lit.
 */
#include "editor/core/playerfollower.h"

#include <algorithm>

namespace editor {

using formats::link::ByteRange;
using formats::link::Message;

PlayerFollower::PlayerFollower(std::vector<std::uint32_t> starts) : starts_(std::move(starts))
{
    // Keeps starts_.back(), the size of the played bytes, readable in the methods below.
    if (starts_.empty()) starts_.push_back(0);
}

std::size_t PlayerFollower::PlayedUnit(std::size_t byte) const
{
    // The first unit whose character begins at or behind the byte; a byte
    // inside a character counts as its start.
    auto it = std::upper_bound(starts_.begin(), starts_.end(), byte);
    // One back from the first start beyond the byte: with starts 0, 1, 3, 4, byte 2 finds index 2
    // and gives unit 1.
    return static_cast<std::size_t>(it - starts_.begin()) - (it == starts_.begin() ? 0 : 1);
}

std::optional<std::size_t> PlayerFollower::UnitOf(std::size_t byte) const
{
    return Map(PlayedUnit(std::min<std::size_t>(byte, starts_.back())), false);
}

std::optional<std::size_t> PlayerFollower::Map(std::size_t p, bool keepRemoved) const
{
    // Each position counts in the text as the earlier edits left it, so their order must stand.
    // With 3 units removed at 2 and 1 added, unit 7 becomes 5, unit 1 stays, and unit 4 is gone
    // or, with keepRemoved, becomes 2.
    for (const Edit& e : edits_) {
        if (p < e.position) continue;
        if (p < e.position + e.removed) {
            if (!keepRemoved) return std::nullopt;
            p = e.position;
            continue;
        }
        p = p - e.removed + e.added;
    }
    return p;
}

std::optional<UnitRange> PlayerFollower::Now(const ByteRange& played) const
{
    if (played.begin >= starts_.back()) return std::nullopt;
    std::size_t begin = PlayedUnit(played.begin);
    std::size_t end = std::max(PlayedUnit(std::min<std::size_t>(played.end, starts_.back()) - 1) + 1, begin + 1);
    for (const Edit& e : edits_) {
        // An edit that takes or puts units inside the note changes it.
        const bool inside = e.removed ? e.position < end && e.position + e.removed > begin
                                      : e.position > begin && e.position < end;
        // For a note from 4 up to 6, units put in at 4 push it along, at 5 put it out, and at 6
        // leave it alone.
        if (inside) return std::nullopt;
        if (e.position <= begin) {
            begin = begin - e.removed + e.added;
            end = end - e.removed + e.added;
        }
    }
    return UnitRange{begin, end};
}

void PlayerFollower::Edited(std::size_t position, std::size_t removed, std::size_t added)
{
    if (removed || added) edits_.push_back({position, removed, added});
}

std::vector<UnitRange> PlayerFollower::Lit() const
{
    std::vector<UnitRange> lit;
    for (const ByteRange& r : lit_)
        if (auto now = Now(r)) lit.push_back(*now);
    return lit;
}

PlayerRequest PlayerFollower::Handle(const Message& m)
{
    PlayerRequest request;
    switch (m.kind) {
    case Message::Kind::Notes:
        lit_.clear();
        for (const auto& note : m.notes)
            if (note) lit_.push_back(*note);
        request.ranges = Lit();
        break;
    case Message::Kind::Ended: lit_.clear(); break;
    case Message::Kind::Caret:
    case Message::Kind::PlayFrom: {
        // A note whose letter was taken away: where the edit took it.
        request.kind = m.kind == Message::Kind::Caret ? PlayerRequest::Kind::Caret : PlayerRequest::Kind::PlayFrom;
        // With keepRemoved, Map returns a value on every path, so it can be dereferenced
        // unchecked.
        request.position = *Map(PlayedUnit(std::min<std::size_t>(m.offset, starts_.back())), true);
        break;
    }
    }
    return request;
}

std::vector<PlayerRequest> PlayerFollower::Add(std::string_view bytes)
{
    std::vector<PlayerRequest> requests;
    for (const Message& m : lines_.Add(bytes)) requests.push_back(Handle(m));
    return requests;
}

PlayerRequest PlayerFollower::Ended()
{
    lit_.clear();
    return {};
}

}  // namespace editor
