#pragma once
// The host's place in the show: the singer selected in the rotation (the queue panel shows that
// singer's songs, and songs are queued for them) and the key shift the Requests Inbox leaves
// for that singer's next song. GUI thread only.

#include "velmora/ui/main_window/probe.h"

#include <QtGlobal>

#include <optional>
#include <utility>

namespace velmora::ui {

class ShowSelection {
public:
    // A key shift for a singer's next song: (singer id, semitones).
    using NoteKey = std::pair<qint64, int>;

    const std::optional<qint64>& singer() const { return _singer; }
    bool is(qint64 sid) const { return _singer == sid; }
    // Selects `sid`; none clears the selection.
    void select(std::optional<qint64> sid) { _singer = sid; }
    void clear() { _singer.reset(); }

    // Leaves `semitones` for `sid`'s next song (none: leaves nothing, dropping an older one).
    void leave_note_key(qint64 sid, std::optional<int> semitones) {
        _note_key = semitones ? std::optional(NoteKey(sid, *semitones)) : std::nullopt;
    }
    // Takes the key shift left, so that it applies once: its semitones when it was left for
    // `sid` and the queueing adds exactly one song; none otherwise (it is dropped all the same).
    std::optional<int> take_note_key(qint64 sid, qsizetype songs_added) {
        const std::optional<NoteKey> key = std::exchange(_note_key, std::nullopt);
        if (key && key->first == sid && songs_added == 1) return key->second;
        return std::nullopt;
    }

private:
    // ---- what tests read and set through their probe (tests/support/probes.h) ----
    friend class test::Probe<ShowSelection>;
    // The key shift left for the next song queued, or none.
    const std::optional<NoteKey>& note_key() const { return _note_key; }
    void set_note_key(std::optional<NoteKey> key) { _note_key = key; }

    std::optional<qint64> _singer;
    std::optional<NoteKey> _note_key;
};

}  // namespace velmora::ui
