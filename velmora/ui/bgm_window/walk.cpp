// Finding the music files of a folder (alone, or with its subfolders) and making their rows.

#include "velmora/ui/bgm_window/browse.h"

#include "velmora/base/text.h"
#include "velmora/bgm/engine.h"
#include "velmora/platform/files/outside_files.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace velmora::ui::bgm_window {

namespace fs = std::filesystem;

namespace {

// Goes through the file name's raw bytes and Qt's file name decoding; to_fs() is the way back.
// Both directions must use the same pair of conversions, or a listed name may not open again.
QString name_of(const fs::directory_entry& e) {
    return QFile::decodeName(QByteArray::fromStdString(e.path().filename().native()));
}

// A folder that already ends in "/" gets no second one: "/" and "a.mp3" give "/a.mp3", not
// "//a.mp3".
QString join(const QString& dir, const QString& name) {
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

fs::path to_fs(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

}  // namespace

// Listing errors are not reported: a folder that cannot be opened adds nothing, and one that fails
// midway keeps what was found so far. The flat listing leaves the relative folder empty and
// consults neither stop nor limit; the deep one uses "." for the top folder.
std::vector<Found> collect_music(const QString& folder, bool deep, const std::function<bool()>& stop, int limit) {
    std::vector<Found> out;
    if (folder.isEmpty()) return out;
    const auto opts = fs::directory_options::skip_permission_denied;
    if (!deep) {
        std::error_code ec;
        fs::directory_iterator it(to_fs(folder), opts, ec);
        // The error_code form of increment() is needed because ++ would throw on a read error.
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const QString name = name_of(*it);
            // A link to a file counts; pipes, devices and sockets never do.
            if (bgm::is_music_file(name) && platform::is_regular_file(*it))
                out.push_back({join(folder, name), QString()});
        }
        return out;
    }
    // Top-down: a folder's files, then each subfolder with everything below it, in the order the
    // file system lists them.
    std::vector<std::pair<QString, QString>> todo{{folder, QStringLiteral(".")}};
    while (!todo.empty()) {
        // A copy, not a reference: pop_back() destroys the element, and dir and rel are used until
        // the end of the round.
        const auto [dir, rel] = todo.back();
        todo.pop_back();
        QStringList subs;
        std::error_code ec;
        fs::directory_iterator it(to_fs(dir), opts, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::error_code ignored;
            // symlink_status() does not follow links, so a linked folder is not taken for a
            // directory here and a link back to a parent cannot cause an endless walk.
            const fs::file_status st = it->symlink_status(ignored);
            const QString name = name_of(*it);
            if (fs::is_directory(st)) {
                // Folders whose names start with a dot are skipped with everything below them;
                // files with such names are still tested as songs.
                if (!name.startsWith(QLatin1Char('.'))) subs << name;
                continue;
            }
            // A link to a folder is a folder that is never entered; only regular files are songs.
            if (bgm::is_music_file(name) && platform::is_regular_file(*it)) out.push_back({join(dir, name), rel});
        }
        // Checked once per folder, after its files were added, so the result may pass the limit.
        // With a limit of 1000 and 990 songs found, a folder of 50 gives 1040 and ends the walk;
        // exactly 1000 lets it go on.
        if (std::cmp_greater(out.size(), limit) || (stop && stop())) break;
        // Pushed in reverse so that they come off in listing order: for a and b, b goes in first
        // and a is taken first. Relative paths grow from "." to "a" to "a/x".
        for (auto s = subs.crbegin(); s != subs.crend(); ++s)
            todo.emplace_back(join(dir, *s), rel == QLatin1String(".") ? *s : rel + QLatin1Char('/') + *s);
    }
    return out;
}

std::optional<Rows> make_rows(std::vector<Found> found, const QString& folder,
                              const std::function<std::optional<IndexTags>(const QString&)>& tags,
                              const std::function<bool()>& stale) {
    // Each lowered path is computed once and sorted with its index, so the sort need not lower it
    // at each comparison or move the Found entries.
    std::vector<std::pair<QString, size_t>> keys;
    keys.reserve(found.size());
    for (size_t i = 0; i < found.size(); ++i) keys.emplace_back(found[i].path.toLower(), i);
    // Stable, so paths that differ only in case keep the order in which they were found.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return code_point_less(a.first, b.first); });

    const QString own = last_component(folder);
    Rows rows;
    rows.reserve(found.size());
    for (size_t k = 0; k < keys.size(); ++k) {
        // Runs before rows 0, 400, 800 and so on: an outdated job gives up with nullopt instead of
        // a partial list, and the short sleep lets other threads run. An empty input skips this
        // and gives an empty list.
        if (k % 400 == 0) {
            if (stale && stale()) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Found& f = found[keys[k].second];
        const auto [artist, title] = split_name(text::file_stem(f.path), f.rel, tags ? tags(f.path) : std::nullopt);
        QStringList dirs = rel_parts(f.rel);
        dirs << own;
        // Length 0 and tagged false mark the row as unread, so _read_tags() later fetches its real
        // tags.
        RowText t{title, artist, 0.0, make_hay(artist, title, f.rel, folder), false};
        // f.path is moved out here, so everything that needs it, the name split and the tag
        // lookup, must come before.
        rows.push_back(std::make_shared<Row>(std::move(f.path), std::move(dirs), std::move(t)));
    }
    return rows;
}

}  // namespace velmora::ui::bgm_window
