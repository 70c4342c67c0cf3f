/*
 * Turns what started players send over their channels into calls on one shared FollowedPlayers,
 * which also hears each edit of the text. Follow ties a channel to a notifier; its signal leads to
 * Read, which passes the bytes on and, at the channel's end, to Drop. BringIntoView stands apart
 * and only scrolls.
 */
#include "editor/qt/playerlinks.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSocketNotifier>
#include <algorithm>

namespace editor {

struct PlayerLinks::Link {
    platform::ChannelReader reader;
    FollowedPlayers::Id player;
    // Declared last so that it is destroyed first, while the reader it watches still exists.
    std::unique_ptr<QSocketNotifier> notifier;
};

PlayerLinks::PlayerLinks(QPlainTextEdit* box, PlayerRequests requests) : QObject(box), players_(std::move(requests))
{
    // Bound to the document box has now: a document set later would go unheard, so it must be in
    // place before this.
    connect(box->document(), &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        players_.Edited(static_cast<std::size_t>(position), static_cast<std::size_t>(removed),
                        static_cast<std::size_t>(added));
    });
}

PlayerLinks::~PlayerLinks() = default;

void PlayerLinks::Follow(platform::ChannelReader reader, std::vector<std::uint32_t> starts)
{
    // What an older player lit goes out.
    auto link = std::make_unique<Link>(Link{std::move(reader), players_.Add(std::move(starts)), nullptr});
    // Stays valid when links_ grows, since only the owning pointers move.
    Link* l = link.get();
    l->notifier = std::make_unique<QSocketNotifier>(static_cast<qintptr>(l->reader.Native()), QSocketNotifier::Read);
    connect(l->notifier.get(), &QSocketNotifier::activated, this, [this, l] { Read(l); });
    links_.push_back(std::move(link));
}

void PlayerLinks::Read(Link* link)
{
    std::string bytes;
    platform::ChannelReader::Read read;
    while ((read = link->reader.ReadSome(bytes)) == platform::ChannelReader::Read::Data) {
    }
    // Requests are done in order; one may start a new player (play from).
    const FollowedPlayers::Id player = link->player;
    // Comes before Drop, so requests that arrived together with the channel's end are still
    // carried out.
    players_.Heard(player, bytes);
    if (read == platform::ChannelReader::Read::Ended) Drop(link);
}

void PlayerLinks::Drop(Link* link)
{
    // An ended channel keeps reporting itself readable, which would fire the notifier again before
    // it is deleted.
    link->notifier->setEnabled(false);
    auto it = std::find_if(links_.begin(), links_.end(), [&](const auto& l) { return l.get() == link; });
    if (it == links_.end()) return;
    const FollowedPlayers::Id player = link->player;
    // Deleted once the notifier's signal has returned, or with this object
    // when it goes first.
    retired_.push_back(std::move(*it));
    links_.erase(it);
    QMetaObject::invokeMethod(this, [this] { retired_.clear(); }, Qt::QueuedConnection);
    players_.Ended(player);
}

void BringIntoView(QPlainTextEdit* box, std::size_t position)
{
    QTextCursor at(box->document());
    // The count includes the final paragraph mark: "abc" counts 4, so the last position is 3.
    at.setPosition(std::min(static_cast<int>(position), box->document()->characterCount() - 1));
    const QRect r = box->cursorRect(at);
    const QRect view = box->viewport()->rect();
    if (r.top() < 0 || r.bottom() > view.height()) {
        // The vertical scroll bar counts lines.
        QScrollBar* bar = box->verticalScrollBar();
        const int line = std::max(box->fontMetrics().lineSpacing(), 1);
        // With a view 400 high, lines of 20 and the caret's centre at 500, this moves (500 - 200)
        // / 20 = 15 lines down.
        bar->setValue(bar->value() + (r.center().y() - view.height() / 2) / line);
    }
    if (r.left() < 0 || r.right() > view.width()) {
        QScrollBar* bar = box->horizontalScrollBar();
        bar->setValue(bar->value() + r.center().x() - view.width() / 2);
    }
}

}  // namespace editor
