/*
 * Creates, addresses and tears down the players of both decks; a null player pointer marks a deck
 * without one, which the later calls skip.
 */
#include "velmora/bgm/decks.h"

#include "velmora/mpvplayer/device_watch.h"

namespace velmora::bgm {

void Decks::start_players(QObject* owner, const QString& mpv_path, const std::function<QStringList()>& args,
                          const std::function<void(Deck&, mpvplayer::MpvProcess&)>& wire) {
    for (Deck& d : _decks) {
        auto* p = new mpvplayer::MpvProcess(QStringLiteral("bgm%1").arg(d.n + 1), mpv_path, args(),
                                            QStringList{QStringLiteral("time-pos"), QStringLiteral("duration")} +
                                                mpvplayer::DEVICE_OBSERVE,
                                            owner);
        // The deck's player pointer is not set yet, so wire has to use the reference it is given.
        wire(d, *p);
        d.player = p;
        p->start(std::nullopt);
    }
}

void Decks::set_on_players(const QString& name, const json::Json& value) {
    for (Deck& d : _decks)
        if (d.player) d.player->set(name, value);
}

void Decks::stop_players() {
    for (Deck& d : _decks) {
        if (!d.player) continue;
        try {
            d.player->stop();
        } catch (...) {
            // the other player is still stopped
        }
        // Deletion waits for the event loop, so a call still running inside the player can return
        // first; the null pointer makes a second stop do nothing.
        d.player->deleteLater();
        d.player = nullptr;
    }
}

}  // namespace velmora::bgm
