#pragma once
// The two decks of the background music and which one is on (deck.h): one song crossfades into
// the next by the other deck taking over. The decks' players are made here, each an audio-only
// mpv ("bgm1", "bgm2") that is a Qt child of the owner given, and stopped here; the step of the
// engine (engine.h) says what they play and how loud.
//
// Lives on the main thread.

#include "velmora/base/json.h"
#include "velmora/bgm/deck.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class QObject;

namespace velmora::bgm {

class Decks {
public:
    Deck& active() { return _decks[size_t(_active)]; }
    const Deck& active() const { return _decks[size_t(_active)]; }
    // The deck that is not on: the one a crossfade brings in, or the one it leaves.
    Deck& idle() { return _decks[size_t(1 - _active)]; }
    const Deck& idle() const { return _decks[size_t(1 - _active)]; }
    int active_index() const { return _active; }
    // The other deck is on from now on.
    void swap() { _active = 1 - _active; }
    std::array<Deck, 2>& all() { return _decks; }
    const std::array<Deck, 2>& all() const { return _decks; }

    // Makes each deck's player with the options `args` gives, children of `owner`; `wire`
    // connects each before it starts.
    void start_players(QObject* owner, const QString& mpv_path, const std::function<QStringList()>& args,
                       const std::function<void(Deck&, mpvplayer::MpvProcess&)>& wire);
    // One property to every player there is.
    void set_on_players(const QString& name, const json::Json& value);
    // Stops both players and lets them go; one that fails to stop does not keep the other running.
    void stop_players();

    // The decks by reference, for the engine's seam (tests and diagnostics).
    struct Seam {
        std::array<Deck, 2>& decks;
        int& active;
    };
    Seam seam() { return Seam{_decks, _active}; }

private:
    std::array<Deck, 2> _decks{Deck(0), Deck(1)};
    int _active = 0;
};

}  // namespace velmora::bgm
