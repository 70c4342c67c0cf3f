#include "editor/win32/player_links_win32.h"

#include <richedit.h>

#include <algorithm>

#include "editor/win32/editor_window_win32.h"

PlayerLinksWin32::PlayerLinksWin32(HWND window, editor::PlayerRequests requests)
    : window_(window), message_(RegisterWindowMessageW(L"PelmoPlayerBytes")), players_(std::move(requests))
{
}

PlayerLinksWin32::~PlayerLinksWin32() = default;

void PlayerLinksWin32::Follow(platform::ChannelReader reader, std::vector<std::uint32_t> starts)
{
    // What an older player lit goes out.
    const editor::FollowedPlayers::Id player = players_.Add(std::move(starts));
    try {
        auto thread = std::make_unique<platform::ChannelThread>(
            std::move(reader), [this, player](std::string bytes, bool ended) { Take({player, std::move(bytes), ended}); });
        readers_.emplace(player, std::move(thread));
    } catch (...) {
        players_.Ended(player);
        throw;
    }
}

void PlayerLinksWin32::Edited(std::size_t position, std::size_t removed, std::size_t added)
{
    players_.Edited(position, removed, added);
}

void PlayerLinksWin32::Take(Piece piece)
{
    std::lock_guard<std::mutex> hold(mutex_);
    pending_.push_back(std::move(piece));
    // One message hands over everything that came before it is handled; a
    // message the queue had no room for is tried again with the next bytes.
    if (!posted_) posted_ = PostMessageW(window_, message_, 0, 0) != 0;
}

bool PlayerLinksWin32::Handle(UINT message)
{
    if (message != message_) return false;
    HandOver();
    return true;
}

void PlayerLinksWin32::HandOver()
{
    std::vector<Piece> pieces;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        pieces.swap(pending_);
        posted_ = false;
    }
    // Requests are done in order; one may start a new player (play from).
    for (const Piece& piece : pieces) {
        if (!piece.bytes.empty()) players_.Heard(piece.player, piece.bytes);
        if (!piece.ended) continue;
        readers_.erase(piece.player);
        players_.Ended(piece.player);
    }
}

std::wstring UnitsOf(HWND box)
{
    wchar_t kind[32] = {};
    GetClassNameW(box, kind, 32);
    if (_wcsnicmp(kind, L"RichEdit", 8) != 0) {
        std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(box)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(std::max(GetWindowTextW(box, text.data(), static_cast<int>(text.size())), 0)));
        return text;
    }
    GETTEXTLENGTHEX length{GTL_NUMCHARS | GTL_PRECISE, 1200};
    const LRESULT n = SendMessageW(box, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
    std::wstring text(static_cast<std::size_t>(std::max<LRESULT>(n, 0)) + 1, L'\0');
    GETTEXTEX get{static_cast<DWORD>(text.size() * sizeof(wchar_t)), GT_DEFAULT, 1200, nullptr, nullptr};
    const LRESULT got = SendMessageW(box, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(std::clamp<LRESULT>(got, 0, static_cast<LRESULT>(text.size()) - 1)));
    return text;
}

namespace {

// The bytes a character of one or two units is saved as; a CR alone ends
// a paragraph and is saved as CR LF.
std::uint32_t SavedLength(std::wstring_view character, bool paragraphEnd)
{
    if (paragraphEnd) return 2;
    if (character.size() == 1 && character[0] < 0x80) return 1;
    const int n = WideCharToMultiByte(CP_ACP, 0, character.data(), static_cast<int>(character.size()), nullptr, 0,
                                      nullptr, nullptr);
    return static_cast<std::uint32_t>(std::max(n, 1));
}

}  // namespace

std::vector<std::uint32_t> AnsiStarts(std::wstring_view units)
{
    std::vector<std::uint32_t> starts(units.size() + 1, 0);
    std::uint32_t at = 0;
    for (std::size_t i = 0; i < units.size();) {
        const bool pair = IS_HIGH_SURROGATE(units[i]) && i + 1 < units.size() && IS_LOW_SURROGATE(units[i + 1]);
        const std::size_t n = pair ? 2 : 1;
        const bool paragraphEnd = units[i] == L'\r' && (i + 1 == units.size() || units[i + 1] != L'\n');
        starts[i] = at;
        at += SavedLength(units.substr(i, n), paragraphEnd);
        if (pair) starts[i + 1] = at;
        i += n;
    }
    starts.back() = at;
    return starts;
}

std::unique_ptr<PlayerLinksWin32> FollowPlayersOf(EditorWindow& window)
{
    editor::PlayerRequests requests;
    requests.light = [&window](const std::vector<editor::UnitRange>& notes) { window.ShowLitNotes(notes); };
    requests.caret = [&window](std::size_t unit) { window.PutCaretAt(unit); };
    requests.playFrom = [&window](std::size_t unit) {
        const std::vector<std::uint32_t> starts = AnsiStarts(UnitsOf(window.TextBox));
        const std::size_t byte = starts[std::min(unit, starts.size() - 1)];
        window.Core.GoTo(byte);
        window.Core.PlayFrom(byte);
    };
    auto links = std::make_unique<PlayerLinksWin32>(window.Handle, std::move(requests));
    window.OnTextEdited = [links = links.get()](std::size_t position, std::size_t removed, std::size_t added) {
        links->Edited(position, removed, added);
    };
    return links;
}
