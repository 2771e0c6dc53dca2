#pragma once
// The host window's texts and decisions as pure functions of plain values:
// Orderly close and crash resume (host_logic_close.cpp).

#include "velmora/base/json.h"

#include <QString>

#include <optional>

namespace velmora::ui::host_logic {

// A backup is due on close when more than an hour (3600 s) has passed since `last_backup_at`
// (seconds since the epoch, 0 for never). At exactly 3600 s none is due.
bool backup_due(double last_backup_at, double now);

// The oldest saved play position that is still offered back (3 hours).
inline constexpr double RESUME_MAX_AGE = 10800.0;
// The age of a save that has no readable time: far too old.
inline constexpr double RESUME_UNREADABLE_AGE = 1000000000.0;

// Seconds between `saved_at` (whole seconds since the epoch as text; empty counts as 0) and
// `now`; an unreadable text gives RESUME_UNREADABLE_AGE.
double resume_age(const QString& saved_at, double now);

// Whether the song of an interrupted turn is offered back: a save no older than RESUME_MAX_AGE
// of a file, not a web address.
bool resume_offered(double age, const QString& path);

// What the host sees of the offer for the song `title` of singer `who` saved at `pos` seconds.
struct ResumeOffer {
    // " at 1:23" (the saved position) from 5 s on, else empty.
    QString at;
    // The question box's rich text: names and title escaped.
    QString box_text;
    // Where the resumed song is taken: 3 s before the save, never below 0; none below 5 s
    // (the song starts from its beginning).
    std::optional<double> seek_to;
    // The status line after resuming, and after declining (plain text).
    QString resumed_line;
    QString declined_line;
};
ResumeOffer resume_offer(const QString& title, const QString& who, double pos);

}  // namespace velmora::ui::host_logic
