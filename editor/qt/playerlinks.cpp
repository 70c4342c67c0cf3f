#include "editor/qt/playerlinks.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSocketNotifier>
#include <algorithm>

namespace editor {

struct PlayerLinks::Link {
    platform::ChannelReader reader;
    PlayerFollower follower;
    std::unique_ptr<QSocketNotifier> notifier;
};

PlayerLinks::PlayerLinks(QPlainTextEdit* box, PlayerRequests requests) : QObject(box), requests_(std::move(requests))
{
    connect(box->document(), &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        if (links_.empty()) return;
        for (auto& link : links_)
            link->follower.Edited(static_cast<std::size_t>(position), static_cast<std::size_t>(removed),
                                  static_cast<std::size_t>(added));
        ShowLit();
    });
}

PlayerLinks::~PlayerLinks() = default;

void PlayerLinks::Follow(platform::ChannelReader reader, std::vector<std::uint32_t> starts)
{
    auto link = std::make_unique<Link>(Link{std::move(reader), PlayerFollower(std::move(starts)), nullptr});
    Link* l = link.get();
    l->notifier = std::make_unique<QSocketNotifier>(static_cast<qintptr>(l->reader.Native()), QSocketNotifier::Read);
    connect(l->notifier.get(), &QSocketNotifier::activated, this, [this, l] { Read(l); });
    links_.push_back(std::move(link));
    // What an older player lit goes out.
    ShowLit();
}

void PlayerLinks::Read(Link* link)
{
    std::string bytes;
    platform::ChannelReader::Read read;
    while ((read = link->reader.ReadSome(bytes)) == platform::ChannelReader::Read::Data) {
    }
    // Requests are done in order; one may start a new player (play from).
    for (const PlayerRequest& r : link->follower.Add(bytes)) Do(link, r);
    if (read == platform::ChannelReader::Read::Ended) {
        link->follower.Ended();
        Drop(link);
    }
}

void PlayerLinks::Do(Link* link, const PlayerRequest& r)
{
    switch (r.kind) {
    case PlayerRequest::Kind::Light:
        if (links_.back().get() == link) ShowLit();
        break;
    case PlayerRequest::Kind::Caret:
        if (requests_.caret) requests_.caret(r.position);
        break;
    case PlayerRequest::Kind::PlayFrom:
        if (requests_.playFrom) requests_.playFrom(r.position);
        break;
    }
}

void PlayerLinks::Drop(Link* link)
{
    link->notifier->setEnabled(false);
    auto it = std::find_if(links_.begin(), links_.end(), [&](const auto& l) { return l.get() == link; });
    if (it == links_.end()) return;
    const bool newest = it + 1 == links_.end();
    // Deleted once the notifier's signal has returned, or with this object
    // when it goes first.
    retired_.push_back(std::move(*it));
    links_.erase(it);
    QMetaObject::invokeMethod(this, [this] { retired_.clear(); }, Qt::QueuedConnection);
    if (newest) ShowLit();
}

void PlayerLinks::ShowLit()
{
    if (requests_.light) requests_.light(links_.empty() ? std::vector<UnitRange>{} : links_.back()->follower.Lit());
}

void BringIntoView(QPlainTextEdit* box, std::size_t position)
{
    QTextCursor at(box->document());
    at.setPosition(std::min(static_cast<int>(position), box->document()->characterCount() - 1));
    const QRect r = box->cursorRect(at);
    const QRect view = box->viewport()->rect();
    if (r.top() < 0 || r.bottom() > view.height()) {
        // The vertical scroll bar counts lines.
        QScrollBar* bar = box->verticalScrollBar();
        const int line = std::max(box->fontMetrics().lineSpacing(), 1);
        bar->setValue(bar->value() + (r.center().y() - view.height() / 2) / line);
    }
    if (r.left() < 0 || r.right() > view.width()) {
        QScrollBar* bar = box->horizontalScrollBar();
        bar->setValue(bar->value() + r.center().x() - view.width() / 2);
    }
}

}  // namespace editor
