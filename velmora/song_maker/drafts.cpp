/*
 * Keeps unfinished songs in one JSON file, keyed by folded artist and title. Each change loads the
 * whole set, alters it in memory and writes it back; nothing is cached between calls. Loading
 * leaves out aged and malformed drafts, so they also vanish from the file at the next write, and
 * writing trims the set to the newest few. `find_draft` only reads.
 */
#include "velmora/song_maker/files.h"

#include "velmora/base/errors.h"
#include "velmora/platform/files/own_file.h"
#include "velmora/base/fold.h"
#include "velmora/base/log.h"
#include "velmora/base/text.h"
#include "velmora/config/paths.h"
#include "velmora/platform/files/cache_files.h"
#include "velmora/song_maker/frame.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

VELMORA_LOGGER(lcDrafts, "velmora.ui.song_maker")

namespace velmora::song_maker {

using json::Json;

namespace {

constexpr int MAX_DRAFTS = 12;

// Makes case and spacing irrelevant: "  My   SONG " and "my song" both give "my song".
QString fold(const QString& s) { return text::split_ws(text::casefold(s)).join(QLatin1Char(' ')); }

QString text_member(const Json& d, const char* key) {
    const auto it = d.find(key);
    return it != d.end() && it->is_string() ? json::to_qstring(*it) : QString();
}

// A draft without a "saved" number counts as saved at 0, the epoch, so it sorts last and
// `load_drafts` treats it as long expired.
double saved_of(const Json& d) {
    const auto it = d.find("saved");
    return it != d.end() && it->is_number() ? it->get<double>() : 0.0;
}

// A draft whose members have the types this program writes; others are not read.
bool well_formed(const Json& d) {
    // Absent members are fine; only a present one of the wrong type rules the draft out. This lets
    // later code read the members without checking their types again.
    if (!d.is_object()) return false;
    for (const char* key : {"artist", "title", "singer", "lyrics", "file"})
        if (d.contains(key) && !d[key].is_string()) return false;
    for (const char* key : {"ear", "picked"})
        if (d.contains(key) && !d[key].is_boolean()) return false;
    for (const char* key : {"opened", "saved"})
        if (d.contains(key) && !d[key].is_number()) return false;
    return true;
}

}  // namespace

QString _drafts_path() { return QDir(config::DATA_DIR()).filePath(QStringLiteral("song_maker_drafts.json")); }

QString draft_key(const QString& artist, const QString& title) {
    return fold(artist) + QLatin1Char('|') + fold(title);
}

Json load_drafts() {
    Json out = Json::object();
    // Opened without waiting (a named pipe at the path would hold its reader forever).
    const platform::OwnFile f = platform::read_data_file(_drafts_path());
    if (f.state != platform::OwnFile::State::Read) return out;
    const QByteArray& bytes = f.data;
    const std::optional<Json> parsed = json::try_loads(bytes);
    if (!parsed || !parsed->is_object()) return out;
    const double cutoff = _files_now() - double(DRAFT_DAYS) * 86400.0;
    // Each draft is judged alone, so one bad or expired entry doesn't cost the others.
    for (auto it = parsed->begin(); it != parsed->end(); ++it)
        if (well_formed(it.value()) && saved_of(it.value()) >= cutoff) out[it.key()] = it.value();
    return out;
}

void _write_drafts(const Json& data) {
    // Holds pointers into `data`, so the sort moves no drafts; `data` must stay unchanged until
    // `keep` is filled.
    std::vector<std::pair<std::string, const Json*>> items;
    if (data.is_object())
        for (auto it = data.begin(); it != data.end(); ++it) items.emplace_back(it.key(), &it.value());
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return saved_of(*a.second) > saved_of(*b.second); });
    // With 12 drafts stored and a new one added, 13 arrive here and the one with the lowest
    // "saved" is dropped.
    if (items.size() > size_t(MAX_DRAFTS)) items.resize(size_t(MAX_DRAFTS));
    Json keep = Json::object();
    for (const auto& [key, d] : items) keep[key] = *d;
    std::string body = json::dumps_indent(keep, 1);
#if defined(Q_OS_WIN)
    // Line breaks inside lyrics are escaped in JSON text, so this changes only the layout between
    // members.
    QByteArray text = QByteArray::fromStdString(body).replace("\n", "\r\n");
#else
    const QByteArray text = QByteArray::fromStdString(body);
#endif
    // Both throws below end in the log, so `save_draft` returns its key even when nothing reached
    // the disk.
    try {
        const QString target = _drafts_path();
        const QString folder = QFileInfo(target).path();
        if (!QDir().mkpath(folder)) throw OSError(QStringLiteral("couldn't make the folder ") + folder);
        QString why;
        if (!platform::write_and_replace(folder + QStringLiteral("/song_maker_drafts.tmp"), target, text, &why))
            throw OSError(why + QStringLiteral(": ") + target);
    } catch (const OSError&) {
        log::exception(lcDrafts(), QStringLiteral("couldn't save the Song Maker draft"));
    }
}

QString save_draft(const Json& d, const QString& old_key) {
    const QString key = draft_key(text_member(d, "artist"), text_member(d, "title"));
    Json data = load_drafts();
    // Editing the artist or title changes the key; without this the song would stay stored under
    // the old one too.
    if (!old_key.isEmpty() && old_key != key) data.erase(old_key.toStdString());
    Json copy = d.is_object() ? d : Json::object();
    // Stamped on a copy, so the caller's draft keeps its own "saved". The new time restarts the
    // draft's lifetime.
    copy["saved"] = _files_now();
    data[key.toStdString()] = std::move(copy);
    _write_drafts(data);
    return key;
}

void delete_draft(const QString& key) {
    Json data = load_drafts();
    if (data.erase(key.toStdString()) == 0) return;
    _write_drafts(data);
}

std::optional<std::pair<QString, Json>> find_draft(const QString& artist, const QString& title) {
    const Json data = load_drafts();
    if (data.empty()) return std::nullopt;
    // With both fields blank there is no song to match, so the newest draft is offered. On equal
    // times the first one stays.
    if (text::strip(artist).isEmpty() && text::strip(title).isEmpty()) {
        auto best = data.begin();
        for (auto it = data.begin(); it != data.end(); ++it)
            if (saved_of(it.value()) > saved_of(best.value())) best = it;
        return std::pair{QString::fromStdString(best.key()), best.value()};
    }
    const QString key = draft_key(artist, title);
    if (const auto it = data.find(key.toStdString()); it != data.end())
        return std::pair{key, it.value()};
    const QString t = fold(title);
    // An artist alone, with no exact match, finds nothing. Going on would match drafts that have
    // no title.
    if (t.isEmpty()) return std::nullopt;
    std::optional<std::pair<QString, Json>> only;
    int matches = 0;
    for (auto it = data.begin(); it != data.end(); ++it) {
        if (fold(text_member(it.value(), "title")) != t) continue;
        // Two drafts sharing a title under different artists are ambiguous, so neither is
        // returned.
        if (++matches > 1) return std::nullopt;
        only = std::pair{QString::fromStdString(it.key()), it.value()};
    }
    return only;
}

}  // namespace velmora::song_maker
