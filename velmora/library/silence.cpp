#include "velmora/library/silence.h"

#include "velmora/config/paths.h"
#include "velmora/base/errors.h"
#include "velmora/platform/files/own_file.h"
#include "velmora/base/json.h"
#include "velmora/library/media.h"
#include "velmora/base/log.h"
#include "velmora/platform/files/cache_files.h"
#include "velmora/platform/processes/child_run.h"
#include "velmora/base/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <mutex>
#include <utility>
#include <vector>

VELMORA_LOGGER(lcSilence, "velmora.silence")

namespace velmora::library::silence {
namespace {

// The silence map in insertion order (file order first, then each new measurement).
struct SilenceMap {
    std::vector<std::pair<QString, double>> entries;
    QHash<QString, qsizetype> index;

    void set(const QString& key, double seconds) {
        auto it = index.constFind(key);
        if (it != index.constEnd()) {
            entries[size_t(*it)].second = seconds;
        } else {
            index.insert(key, qsizetype(entries.size()));
            entries.emplace_back(key, seconds);
        }
    }
    std::optional<double> get(const QString& key) const {
        auto it = index.constFind(key);
        if (it == index.constEnd()) return std::nullopt;
        return entries[size_t(*it)].second;
    }
};

std::mutex _lock;                 // guards _mem
std::optional<SilenceMap> _mem;   // loaded once, on first use
std::mutex _save_lock;            // one save at a time; taken before _lock, never inside it

// Reads the cache file's members in file order, in one pass (the file may hold 20000 of them).
// A value that is not a number costs only its own entry; a file that is not a JSON object
// gives nothing.
struct CacheReader {
    using J = nlohmann::json;
    SilenceMap& out;
    int depth = 0;
    bool object = false;
    std::string name;

    bool value(std::optional<double> v) {
        if (depth == 1 && v) out.set(QString::fromStdString(name), *v);
        return depth > 0;
    }
    bool null() { return value(std::nullopt); }
    bool boolean(bool) { return value(std::nullopt); }
    bool number_integer(J::number_integer_t v) { return value(double(v)); }
    bool number_unsigned(J::number_unsigned_t v) { return value(double(v)); }
    bool number_float(J::number_float_t v, const J::string_t&) { return value(v); }
    bool string(J::string_t& v) { return value(json::number(json::Json(v))); }
    bool binary(J::binary_t&) { return value(std::nullopt); }
    bool start_object(std::size_t) {
        if (depth == 0) object = true;
        ++depth;
        return true;
    }
    bool key(J::string_t& k) {
        if (depth == 1) name = k;
        return true;
    }
    bool end_object() {
        --depth;
        return true;
    }
    bool start_array(std::size_t) {
        ++depth;
        return depth > 1;  // a list at the top is no silence map
    }
    bool end_array() {
        --depth;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
};

// The caller holds _lock.
SilenceMap& _load() {
    if (_mem) return *_mem;
    _mem.emplace();
    try {
        // Opened without waiting (a named pipe at the path would hold its reader forever).
        const platform::OwnFile f = platform::read_data_file(_file());
        if (f.state != platform::OwnFile::State::Read) return *_mem;
        const QByteArray& text = f.data;
        CacheReader reader{*_mem, 0, false, {}};
        if (!nlohmann::json::sax_parse(text.constData(), text.constData() + text.size(), &reader) || !reader.object)
            _mem.emplace();
    } catch (...) {
        _mem.emplace();
    }
    return *_mem;
}

void _write_file(std::vector<std::pair<QString, double>> copy);

void _save() {
    // One save at a time, each taking its copy inside its turn: a save that copied the map
    // earlier can never write over the file of a later one.
    std::lock_guard save_lock(_save_lock);
    std::vector<std::pair<QString, double>> copy;
    {
        std::lock_guard lock(_lock);
        copy = _load().entries;
    }
    try {
        _write_file(std::move(copy));
    } catch (const std::exception& e) {
        log::warning(lcSilence(), QStringLiteral("couldn't save song silence list: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

void _write_file(std::vector<std::pair<QString, double>> copy) {
    if (copy.size() > size_t(MAX_ENTRIES)) copy.erase(copy.begin(), copy.end() - KEEP_ENTRIES);
    // The compact form of the program's JSON writer, written member by member.
    std::string text = "{";
    for (const auto& [key, seconds] : copy) {
        if (text.size() > 1) text += ", ";
        text += json::dumps(json::Json(key.toStdString())) + ": " + json::dumps(json::Json(seconds));
    }
    text += "}";

    const QString target = _file();
    QString why;
    if (!platform::write_and_replace(target + QStringLiteral(".tmp"), target, QByteArray::fromStdString(text), &why))
        log::warning(lcSilence(), QStringLiteral("couldn't save song silence list: %1").arg(why));
}

QString error_text(const std::exception& e) {
    if (auto* err = dynamic_cast<const Error*>(&e)) return err->message();
    return QString::fromLocal8Bit(e.what());
}

}  // namespace

QString _file() { return config::join(config::DATA_DIR(), QStringLiteral("song_silence.json")); }

void _forget() {
    std::lock_guard save_lock(_save_lock);
    std::lock_guard lock(_lock);
    _mem.reset();
}

std::optional<QString> _key(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    const QFileInfo info(path);
    if (!info.exists()) return std::nullopt;
    QString norm = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (config::IS_WINDOWS) norm = platform::fold_path_case(norm).replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QStringLiteral("%1|%2|%3").arg(norm, QString::number(info.size()),
                                            QString::number(info.lastModified().toSecsSinceEpoch()));
}

std::optional<double> cached_silence(const QString& path) {
    const auto key = _key(path);
    if (!key) return std::nullopt;
    std::lock_guard lock(_lock);
    return _load().get(*key);
}

double skip_for(const QString& path) {
    const auto s = cached_silence(path);
    if (!s || *s == 0.0 || *s < MIN_SILENCE) return 0.0;
    return text::round_to(*s / 2.0, 2);
}

double parse_leading_silence(const QString& ffmpeg_log) {
    static const QRegularExpression start_re(QStringLiteral("silence_start:\\s*(-?[0-9.]+)"));
    static const QRegularExpression end_re(QStringLiteral("silence_end:\\s*([0-9.]+)"));
    auto number = [](const QString& s) {
        bool ok = false;
        const double v = s.toDouble(&ok);
        if (!ok) throw ValueError(QStringLiteral("could not convert string to float: '%1'").arg(s));
        return v;
    };
    const auto start = start_re.match(ffmpeg_log);
    if (!start.hasMatch()) return 0.0;
    if (number(start.captured(1)) > 0.05) return 0.0;
    const auto end = end_re.match(ffmpeg_log, start.capturedEnd(0));
    if (!end.hasMatch()) return 0.0;
    return number(end.captured(1));
}

QStringList _ffmpeg_args(const QString& file) {
    // An absolute path: a song named "-x.mp3" or "http:x.mp3" is never read as an option or a
    // protocol.
    return {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("info"), QStringLiteral("-t"),
            QString::number(LOOK_SECONDS), QStringLiteral("-i"), QFileInfo(file).absoluteFilePath(),
            QStringLiteral("-vn"), QStringLiteral("-af"),
            QStringLiteral("silencedetect=noise=-50dB:d=") + QString::fromStdString(json::float_repr(MIN_SILENCE)),
            QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")};
}

std::optional<double> measure(const QString& ffmpeg, const QString& path) {
    if (ffmpeg.isEmpty() || path.isEmpty()) return std::nullopt;
    if (auto known = cached_silence(path)) return known;
    const auto key = _key(path);
    if (!key) return std::nullopt;
    const QString name = QFileInfo(path).fileName();

    double seconds = 0.0;
    try {
        const library::MediaPair media = library::prepare_media(path);
        const QString file = media.audio.value_or(media.media);
        const platform::ChildRun run =
            platform::run_child(ffmpeg, _ffmpeg_args(file), FFMPEG_TIME_LIMIT * 1000, /*idle=*/true);
        if (!run.started || run.timed_out || run.crashed) throw OSError(run.error);
        // A run that failed has not measured anything: it is not stored as "no silence".
        if (run.exit_code != 0) throw OSError(QStringLiteral("ffmpeg exited with status %1").arg(run.exit_code));
        seconds = parse_leading_silence(QString::fromUtf8(run.err));
    } catch (const std::exception& e) {
        log::info(lcSilence(), QStringLiteral("silence check skipped for %1: %2").arg(log::plain(name), log::plain(error_text(e))));
        return std::nullopt;
    }

    {
        std::lock_guard lock(_lock);
        _load().set(*key, seconds);
    }
    _save();
    if (seconds >= MIN_SILENCE) {
        log::info(lcSilence(), QStringLiteral("%1: %2 s silent start (will skip %3 s)")
                                   .arg(log::plain(name), QString::number(seconds, 'f', 1), QString::number(seconds / 2, 'f', 1)));
    }
    return seconds;
}

}  // namespace velmora::library::silence
