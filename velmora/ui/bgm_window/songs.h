#pragma once
// The song table's rules that need no widget: the count line, the fitted column widths, the
// stored column layout read back, the tag results and the tag artist that cannot be used.

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace velmora::ui::bgm_window {

// "1 song", "12 songs", "0 songs found", "1250 songs found (showing 400)".
QString count_text(qsizetype all, qsizetype shown, const QString& q);

// Widths of the kind, Title, Artist and Length columns for a viewport `viewport` px wide.
std::array<int, 4> fit_widths(int viewport);

// The bytes of a stored column layout: only text of an even number of hexadecimal digits counts
// (anything else, the empty text included, gives none).
std::optional<QByteArray> cols_bytes(const QString& hex);

// A tag artist that can't be used: empty, or (trimmed) only digits such as a track number.
bool unusable_artist(const QString& artist);

// One file's tags as read on the tag thread.
struct TagResult {
    QString path;
    QString title;
    QString artist;
    double seconds = 0.0;
};
using TagBatch = std::vector<TagResult>;

// The tag thread sends its results in batches of this size (the last one smaller); it rests
// 2 ms before every PAUSE_EVERY-th file.
inline constexpr int TAG_BATCH = 120;
inline constexpr int PAUSE_EVERY = 20;

}  // namespace velmora::ui::bgm_window

Q_DECLARE_METATYPE(velmora::ui::bgm_window::TagBatch)
