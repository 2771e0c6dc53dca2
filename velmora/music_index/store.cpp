// The index's state and its file: one ASCII line read back one entry at a time.

#include "velmora/music_index/music_index.h"
#include "velmora/music_index/log.h"

#include "velmora/base/errors.h"
#include "velmora/platform/files/own_file.h"
#include "velmora/base/json.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/platform/files/cache_files.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <chrono>
#include <thread>

namespace velmora::music_index {

// Holds the index in memory, moves it to and from its file, and supplies the extension tests,
// pauses and clock that the refresh uses. _load fills _files through _read_index, which takes the
// text apart entry by entry with short pauses; text in another layout goes to read_whole as one
// document. _save copies the entries under _lock, then builds and writes the text with the lock
// free. Errors in reading or saving the file are logged, and the run goes on with what is in
// memory.
Files _files;
std::mutex _lock;
std::mutex _walk_lock;
bool _loaded = false;  // guarded by _lock

namespace {

std::mutex g_pace_mutex;
Sleeper g_sleeper;
Clock g_clock;

constexpr json::Form TIGHT_ASCII{",", ":", true};
// _read_index looks for this opening when it chooses the entry-by-entry way; a different layout
// sends the file through read_whole.
constexpr char PREFIX[] = "{\"v\":1,\"files\":{";

// A value that is no object or has no members is marked empty, and one whose size is not an
// integer, such as {"s":"12"}, gets no size. _refresh treats both as changed and reads the file
// again.
EntryPtr entry_from_json(const json::Json& v) {
    auto e = std::make_shared<Entry>();
    if (!v.is_object() || v.empty()) {
        e->empty = true;
        return e;
    }
    if (auto it = v.find("s"); it != v.end() && it->is_number_integer()) e->s = it->get<qint64>();
    if (auto it = v.find("m"); it != v.end() && it->is_number() && !it->is_boolean()) e->m = it->get<double>();
    if (auto it = v.find("a"); it != v.end()) e->a = json::to_qstring(*it);
    if (auto it = v.find("t"); it != v.end()) e->t = json::to_qstring(*it);
    if (auto it = v.find("h"); it != v.end()) e->h = json::to_qstring(*it);
    return e;
}

// The end of the JSON value that starts at p: past a string's closing quote, past the bracket
// that closes an object or array, or at the first delimiter after a number or word. Returns n
// when the text ends first (the parse of the slice then reports it).
qsizetype value_end(const QByteArray& s, qsizetype p) {
    const qsizetype n = s.size();
    if (p >= n) return n;
    const char c = s[p];
    if (c == '"') {
        for (qsizetype i = p + 1; i < n; ++i) {
            if (s[i] == '\\') ++i;
            else if (s[i] == '"') return i + 1;
        }
        return n;
    }
    // Brackets inside strings are skipped: in {"a":"}"} the first closing brace is text, and the
    // value ends at 9, past the second. Only the depth is counted here, not whether the kinds of
    // brackets match.
    if (c == '{' || c == '[') {
        int depth = 0;
        for (qsizetype i = p; i < n; ++i) {
            const char d = s[i];
            if (d == '"') {
                for (++i; i < n && s[i] != '"'; ++i)
                    if (s[i] == '\\') ++i;
            } else if (d == '{' || d == '[') {
                ++depth;
            } else if (d == '}' || d == ']') {
                if (--depth == 0) return i + 1;
            }
        }
        return n;
    }
    qsizetype i = p;
    while (i < n && !QByteArrayView(",:}] \t\r\n").contains(s[i])) ++i;
    return i;
}

json::Json parse_slice(const QByteArray& s, qsizetype from, qsizetype to) {
    return json::loads(std::string(s.constData() + from, size_t(to - from)));
}

// Another version number, or no "files", gives an empty index and no error; a document or "files"
// of the wrong type throws.
Files read_whole(const QByteArray& text) {
    const json::Json doc = json::loads(text);
    if (!doc.is_object()) throw ValueError(QStringLiteral("music index: not an object"));
    Files out;
    const auto v = doc.find("v");
    if (v == doc.end() || !v->is_number() || v->is_boolean() || v->get<double>() != 1.0) return out;
    const auto files = doc.find("files");
    if (files == doc.end() || files->is_null()) return out;
    if (!files->is_object()) throw ValueError(QStringLiteral("music index: \"files\" is not an object"));
    for (auto it = files->begin(); it != files->end(); ++it)
        out.put(QString::fromStdString(it.key()), entry_from_json(it.value()));
    return out;
}

}  // namespace

// ---- Files -----------------------------------------------------------------------------------

void Files::put(const QString& path, EntryPtr entry) {
    // _order and _map hold the same paths. A path is appended only when it is new to the map, so a
    // replaced entry keeps its place.
    auto it = _map.find(path);
    if (it == _map.end()) {
        _order.append(path);
        _map.insert(path, std::move(entry));
    } else {
        *it = std::move(entry);
    }
}

void Files::remove(const QStringList& paths) {
    // Collects what really left the map, then rebuilds _order in one pass instead of searching the
    // list for each path.
    QSet<QString> gone;
    for (const QString& p : paths)
        if (_map.remove(p)) gone.insert(p);
    if (gone.isEmpty()) return;
    QStringList kept;
    kept.reserve(_order.size() - gone.size());
    for (const QString& p : std::as_const(_order))
        if (!gone.contains(p)) kept.append(p);
    _order = std::move(kept);
}

std::vector<std::pair<QString, EntryPtr>> Files::items() const {
    std::vector<std::pair<QString, EntryPtr>> out;
    out.reserve(size_t(_order.size()));
    // Copies pointers, not entries, so a snapshot is cheap to take under _lock and is not affected
    // by a later put or remove.
    for (const QString& p : _order) out.emplace_back(p, _map.value(p));
    return out;
}

void Files::clear() {
    _order.clear();
    _map.clear();
}

// ---- constants and pacing ------------------------------------------------------------------

QString INDEX_PATH() { return config::DATA_DIR() + QStringLiteral("/music_index.json"); }

bool is_audio_ext(const QString& ext) {
    static const QSet<QString> exts{".aac", ".aif", ".aiff", ".alac", ".flac", ".m4a",
                                    ".mp3", ".ogg", ".opus", ".wav",  ".wma"};
    return exts.contains(ext);
}

bool is_video_ext(const QString& ext) {
    static const QSet<QString> exts{".avi", ".m4v", ".mkv", ".mov", ".mp4", ".webm"};
    return exts.contains(ext);
}

// "Song.MP3" gives ".mp3"; ".mp3" and "..mp3" give "", as no other character stands before the
// last dot.
QString file_ext(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0) return {};
    for (qsizetype i = 0; i < dot; ++i)
        if (name[i] != u'.') return name.mid(dot).toLower();
    return {};
}

void set_sleeper(Sleeper sleeper) {
    std::lock_guard lock(g_pace_mutex);
    g_sleeper = std::move(sleeper);
}

void set_clock(Clock clock) {
    std::lock_guard lock(g_pace_mutex);
    g_clock = std::move(clock);
}

// The callable is copied so the pause runs without g_pace_mutex; sleeping under it would hold up
// _now and the setters.
void _sleep(double seconds) {
    Sleeper s;
    {
        std::lock_guard lock(g_pace_mutex);
        s = g_sleeper;
    }
    if (s) s(seconds);
    else std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

double _now() {
    Clock c;
    {
        std::lock_guard lock(g_pace_mutex);
        c = g_clock;
    }
    if (c) return c();
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// ---- the file --------------------------------------------------------------------------------

Files _read_index(const QByteArray& text) {
    if (text.startsWith("\xEF\xBB\xBF")) throw ValueError(QStringLiteral("music index: unexpected byte-order mark"));
    // The decoder converts lazily: only making the QString decodes the text and sets hasError. The
    // string itself is not needed.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(utf8(text));
    if (utf8.hasError()) throw ValueError(QStringLiteral("music index: not UTF-8"));

    const qsizetype i = text.indexOf("\"files\":{");
    qsizetype lead = 0;
    while (lead < text.size() && QByteArrayView(" \t\r\n").contains(text[lead])) ++lead;
    if (i < 0 || !QByteArrayView(text.constData() + lead, text.size() - lead).startsWith("{\"v\":1")) return read_whole(text);

    Files out;
    const qsizetype n = text.size();
    // Nine is the length of "files":{, so p starts at the first path, or at the closing brace when
    // there are no entries.
    qsizetype p = i + 9;
    int k = 0;
    while (p < n && text[p] != '}') {
        qsizetype end = value_end(text, p);
        const json::Json path = parse_slice(text, p, end);
        p = end;
        if (p >= n) throw ValueError(QStringLiteral("music index: the text ends after a path"));
        if (text[p] != ':') throw ValueError(QStringLiteral("music index: expected ':'"));
        end = value_end(text, p + 1);
        const json::Json entry = parse_slice(text, p + 1, end);
        p = end;
        if (!path.is_string()) throw ValueError(QStringLiteral("music index: a path is not a string"));
        out.put(json::to_qstring(path), entry_from_json(entry));
        if (p < n && text[p] == ',') ++p;
        // With 100,000 entries this makes 500 pauses of half a millisecond, 0.25 s or more. _load
        // runs under _lock, so other users of the index wait through them on the first load.
        if (++k % 200 == 0) _sleep(0.0005);
    }
    return out;
}

QByteArray _write_index(const std::vector<std::pair<QString, EntryPtr>>& snap) {
    std::string out = PREFIX;
    int k = 0;
    for (const auto& [path, e] : snap) {
        if (k) out += ',';
        out += json::dumps(json::from_qstring(path), TIGHT_ASCII);
        out += ':';
        json::Json obj = json::Json::object();
        if (e && e->s) obj["s"] = *e->s;
        else obj["s"] = 0;
        obj["m"] = e ? e->m : 0.0;
        obj["a"] = json::from_qstring(e ? e->a : QString());
        obj["t"] = json::from_qstring(e ? e->t : QString());
        obj["h"] = json::from_qstring(e ? e->h : QString());
        out += json::dumps(obj, TIGHT_ASCII);
        if (++k % 200 == 0) _sleep(0.0005);
    }
    out += "}}";
    return QByteArray::fromStdString(out);
}

void _load() {
    if (_loaded) return;
    // Set before the reading, so a missing or unreadable file is not tried again on the next call.
    // The run then starts with an empty index, and the next successful _save replaces the file.
    _loaded = true;
    const QString path = INDEX_PATH();
    try {
        // Opened without waiting (a named pipe at the path would hold the start forever).
        const platform::OwnFile f = platform::read_data_file(path);
        if (f.state == platform::OwnFile::State::Missing) return;
        if (f.state != platform::OwnFile::State::Read)
            throw OSError(QStringLiteral("it ") + platform::own_file_problem(f.state, -1) + QStringLiteral(": ") + path);
        const QByteArray& text = f.data;
        // Parsed in full before the first put, so an error in the text leaves _files as it was,
        // not half filled.
        Files got = _read_index(text);
        for (auto& [p, e] : got.items()) _files.put(p, e);
    } catch (...) {
        log::exception(lcIndex(), QStringLiteral("music index: couldn't read %1, starting fresh").arg(path));
    }
}

void _save() {
    try {
        const QString target = INDEX_PATH();
        const QString tmp = QFileInfo(target).path() + QStringLiteral("/music_index.tmp");
        // Building the text pauses every 200 entries, so it works on a snapshot; holding _lock
        // through it would stall searches and counts.
        std::vector<std::pair<QString, EntryPtr>> snap;
        {
            std::lock_guard lock(_lock);
            snap = _files.items();
        }
        const QByteArray text = _write_index(snap);
        QString why;
        if (!platform::write_and_replace(tmp, target, text, &why)) throw OSError(why + QStringLiteral(": ") + target);
    } catch (...) {
        log::exception(lcIndex(), QStringLiteral("music index: save failed"));
    }
}

// Clearing _loaded makes the next _load read the file again. A sleeper or clock that was set stays
// in place.
void _reset_store() {
    std::lock_guard lock(_lock);
    _files.clear();
    _loaded = false;
}

}  // namespace velmora::music_index
