#pragma once
// The look-ahead at the next song while the current singer sings: every 8 s (the window's timer)
// the queue's next song is checked once per queue row and path, a missing file is looked for in
// the library and re-pointed, and a file that is missing, empty or broken is shown on the NEXT
// UP panel, the rotation list and the status line. It also keeps the next song's length for the
// clock's long-song colour.
//
// GUI thread only; each check's file test runs on a "NextSongCheck" worker and answers here.

#include "velmora/ui/main_window/probe.h"
#include "velmora/ui/main_window/host_context.h"
#include "velmora/db/records.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <optional>
#include <utility>

namespace velmora::config { class Settings; }
namespace velmora::db { class ShowDB; }
namespace velmora::show {
class ShowManager;
struct NextUp;
}  // namespace velmora::show

namespace velmora::ui {

class TurnRunner;

// The queued song a next-song check looked at: its queue id and file path.
struct NextCheckKey {
    qint64 id = 0;
    QString path;
    friend bool operator==(const NextCheckKey&, const NextCheckKey&) = default;
};

class NextSongCheck : public HostObject {
    Q_OBJECT
public:
    // What the check uses of the host window; the objects named outlive it. The problem it
    // finds is shown by the context's notices: the NEXT UP panel and the rotation list are
    // drawn again.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
        // The turns' relocation of a missing queued file to where the library found it.
        TurnRunner& turns;
    };

    explicit NextSongCheck(Host host);

    // Starts the check of the next song unless one runs or this row and path were checked; a
    // web address is never checked and clears the problem shown.
    void check_next_song();
    // Checks the next song again now, whatever was checked before (a library folder went
    // away); a check under way is followed by one more.
    void recheck();
    // `found`: where the check's worker found a missing file in the library (empty: nowhere).
    void next_check_done(const NextCheckKey& key, const db::QueueRow& row, const QString& problem,
                          const QString& found = QString());
    // The NEXT UP panel now shows `next`: keeps its song's length for the clock.
    void next_up_shown(const show::NextUp& next);

    // What the window reads of the check: the problem shown, and the next song's length when
    // known and above zero.
    const std::optional<std::pair<qint64, QString>>& next_problem() const { return _next_problem; }
    std::optional<double> next_duration() const { return _next_duration; }

Q_SIGNALS:
    // A worker's result, delivered on the GUI thread.
    void next_checked_sig(const velmora::ui::NextCheckKey& key, const velmora::db::QueueRow& row,
                           const QString& problem, const QString& found);

private:
    // ---- what tests read and set through their probe (tests/support/probes.h) ----
    friend class test::Probe<NextSongCheck>;
    // The check runs; the key it last took.
    bool next_checking() const { return _next_checking; }
    const std::optional<NextCheckKey>& next_checked() const { return _next_checked; }

    Host _host;
    // True while a "NextSongCheck" thread runs.
    bool _next_checking = false;
    // A recheck was asked for while a check ran.
    bool _again = false;
    // The key whose result was last taken.
    std::optional<NextCheckKey> _next_checked;
    // The last problem found: (queue item id, text).
    std::optional<std::pair<qint64, QString>> _next_problem;
    // The next song's length when known and above zero (the clock colours a long song).
    std::optional<double> _next_duration;
};

}  // namespace velmora::ui

Q_DECLARE_METATYPE(velmora::ui::NextCheckKey)
Q_DECLARE_METATYPE(velmora::db::QueueRow)
