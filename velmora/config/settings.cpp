#include "velmora/config/settings.h"
#include "velmora/platform/files/own_file.h"

#include "velmora/config/counts.h"
#include "velmora/config/defaults.h"
#include "velmora/config/option_rows.h"
#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/read_up_to.h"
#include "velmora/platform/files/cache_files.h"
#include "velmora/base/text.h"
#include "velmora/base/threads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

VELMORA_LOGGER(lcConfig, "velmora.config")

namespace velmora::config {
namespace {

using json::Json;

// The default of `key` from the table that holds it, or null when neither does.
const Json* table_default(const std::string& key) {
    for (const Json* table : {&DEFAULT_SETTINGS(), &STATE_DEFAULTS()}) {
        const auto it = table->find(key);
        if (it != table->end()) return &*it;
    }
    return nullptr;
}

std::optional<double> number_of(const Json& v) {
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    if (v.is_number()) return v.get<double>();
    if (!v.is_string()) return std::nullopt;
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    QString s = text::strip(QString::fromStdString(v.get<std::string>()));
    if (!number.match(s).hasMatch()) return std::nullopt;
    std::string ascii = s.toStdString();
    const char* first = ascii.data();
    if (*first == '+') ++first;
    double out = 0;
    auto res = std::from_chars(first, ascii.data() + ascii.size(), out);
    if (res.ec == std::errc::result_out_of_range) return HUGE_VAL;  // not finite: a bad value below
    if (res.ec != std::errc()) return std::nullopt;
    return out;
}

Json repaired_pads(const Json& stored) {
    Json pads = stored.is_array() ? stored : Json::array();
    while (pads.size() < PAD_COUNT) pads.push_back(blank_pad());
    Json out = Json::array();
    for (int i = 0; i < PAD_COUNT; ++i) {
        Json entry = pads[size_t(i)].is_object() ? pads[size_t(i)] : blank_pad();
        if (entry.contains(pad_option::Volume.key))
            entry[pad_option::Volume.key] = clamp_volume(entry[pad_option::Volume.key], pad_option::Volume);
        out.push_back(std::move(entry));
    }
    return out;
}

Json repaired_outputs(const Json& stored) {
    // Anything but a list counts as no list; entries that are not objects become default
    // entries, since every reader takes an output as an object.
    Json outputs = (stored.is_array() && json::truthy(stored)) ? stored : Json::array();
    while (outputs.size() < OUTPUT_COUNT) outputs.push_back(unused_output());
    Json out = Json::array();
    for (int i = 0; i < OUTPUT_COUNT; ++i) {
        Json entry = outputs[size_t(i)].is_object() ? outputs[size_t(i)] : unused_output();
        if (i == 0) store_in(entry, output_option::Enabled, true);
        out.push_back(std::move(entry));
    }
    return out;
}

Json repaired_theme(const Json& stored) {
    Json theme = DEFAULT_THEME();
    if (stored.is_object())
        for (auto it = stored.begin(); it != stored.end(); ++it) theme[it.key()] = it.value();
    return theme;
}

// The house EQ as stored: a band whose value holds no finite number (a hand-edited "3dB") takes
// the band's default, and anything but an object is the default EQ. Ranges are the player's.
Json repaired_eq(const Json& stored) {
    const Json flat = setting::Eq.fallback();
    if (!stored.is_object()) return flat;
    Json eq = stored;
    for (auto it = flat.begin(); it != flat.end(); ++it) {
        const auto v = eq.find(it.key());
        if (v == eq.end() || !json::truthy(*v)) continue;
        const std::optional<double> n = json::number(*v, json::Flags::as_numbers);
        if (n && std::isfinite(*n)) continue;
        log::warning(lcConfig(), QStringLiteral("Stored EQ %1 is not a number (%2); using %3")
                                     .arg(QString::fromStdString(it.key()), log::plain(QString::fromStdString(json::dumps(*v))),
                                          QString::fromStdString(json::dumps(it.value()))));
        *v = it.value();
    }
    return eq;
}

// Lays the parsed file over `data` and repairs the keys the rest of the program reads
// without further tests.
void overlay_and_repair(Json& data, const Json& stored) {
    for (auto it = stored.begin(); it != stored.end(); ++it) data[it.key()] = it.value();
    for (const setting::WholeInt* volume : {&setting::Volume, &setting::SoundboardVolume})
        data[volume->key] = clamp_volume(data[volume->key], *volume);
    if (const auto bgm = data.find(setting::Bgm.key);
        bgm != data.end() && bgm->is_object() && bgm->contains(bgm_option::Volume.key))
        (*bgm)[bgm_option::Volume.key] = clamp_volume((*bgm)[bgm_option::Volume.key], bgm_option::Volume);
    data[setting::Theme.key] = repaired_theme(data[setting::Theme.key]);
    data[setting::Soundboard.key] = repaired_pads(data[setting::Soundboard.key]);
    data[setting::Memes.key] = repaired_pads(data[setting::Memes.key]);
    data[setting::Outputs.key] = repaired_outputs(data[setting::Outputs.key]);
    data[setting::Eq.key] = repaired_eq(data[setting::Eq.key]);
}

// Copies the unreadable file beside itself, contents and file times; a failure is ignored.
void keep_bad_copy(const QString& path) {
    // Only a file is copied (a copy of a named pipe would wait for a writer).
    if (!QFileInfo(path).isFile()) return;
    QString bad = bad_copy_path(path);
    QFile::remove(bad);
    if (!QFile::copy(path, bad)) return;
    QFile src(path);
    QFile dst(bad);
    if (!dst.open(QIODevice::ReadWrite)) return;
    dst.setFileTime(src.fileTime(QFileDevice::FileAccessTime), QFileDevice::FileAccessTime);
    dst.setFileTime(src.fileTime(QFileDevice::FileModificationTime), QFileDevice::FileModificationTime);
}

// Reads the file whole; throws when it cannot be read, is larger than SETTINGS_MAX_BYTES, or
// is not exactly one JSON object (nested no deeper than json::MAX_DEPTH).
Json read_settings_file(const QString& path) {
    // Opened without waiting: a named pipe at the path would hold the start forever.
    const platform::OwnFile f = platform::read_data_file(path, SETTINGS_MAX_BYTES);
    if (f.state == platform::OwnFile::State::TooLarge)
        throw ValueError(QStringLiteral("The file is larger than %1 bytes").arg(SETTINGS_MAX_BYTES));
    if (f.state != platform::OwnFile::State::Read)
        throw OSError(QStringLiteral("Cannot read %1: it %2").arg(path, f.state == platform::OwnFile::State::Missing
                                                                         ? QStringLiteral("is not there")
                                                                         : platform::own_file_problem(f.state, SETTINGS_MAX_BYTES)));
    const QByteArray& bytes = f.data;
    if (bytes.startsWith("\xEF\xBB\xBF")) throw ValueError(QStringLiteral("The file starts with a byte-order mark"));
    Json v = json::loads(bytes);  // rejects bad UTF-8, an empty text and text after the value
    // A top-level value of another kind would leave nothing to lay over the defaults; keep
    // the file aside like any other unusable file.
    if (!v.is_object()) throw ValueError(QStringLiteral("The file does not hold a JSON object"));
    return v;
}

// JSON has no form for a number that is not finite, and the reader refuses "NaN" and
// "Infinity": one such value would make the whole file unreadable at the next start. It is
// written as null instead, and the top-level key that held it is returned for the log.
std::vector<std::string> null_non_finite(Json& v, const std::string& top = {}) {
    std::vector<std::string> keys;
    if (v.is_number_float() && !std::isfinite(v.get<double>())) {
        v = nullptr;
        keys.push_back(top);
    } else if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it)
            for (std::string& k : null_non_finite(it.value(), top.empty() ? it.key() : top)) keys.push_back(std::move(k));
    } else if (v.is_array()) {
        for (Json& item : v)
            for (std::string& k : null_non_finite(item, top)) keys.push_back(std::move(k));
    }
    return keys;
}

void write_all(QFile& f, const QByteArray& bytes) {
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw OSError(QStringLiteral("Cannot write %1: %2").arg(f.fileName(), f.errorString()));
}

// The secret as it rests in its file. On Windows the user's data protection belongs here (both
// ways); elsewhere the file's owner-only permissions protect it.
QByteArray protect_secret(const QByteArray& plain) { return plain; }
QByteArray unprotect_secret(const QByteArray& stored) { return stored; }

// The key file's text, or "" when it cannot be read (an unreadable key means not linked).
QString read_secret_file(const QString& path) {
    const platform::OwnFile f = platform::read_data_file(path, SETTINGS_MAX_BYTES);
    if (f.state != platform::OwnFile::State::Read) return QString(QLatin1String(""));
    return QString::fromUtf8(unprotect_secret(f.data));
}

}  // namespace

int clamp_volume(const json::Json& v, const WholeSetting<int>& row) {
    std::optional<double> n = number_of(v);
    if (!n || !std::isfinite(*n)) return std::clamp(row.fallback, row.lo, row.hi);
    double r = text::round_half_even(*n);
    return int(std::clamp(r, double(row.lo), double(row.hi)));
}

QString bad_copy_path(const QString& path) {
    QFileInfo info(path);
    QString name = info.fileName();
    QString ext = text::file_ext(name);
    QString stem = name.left(name.size() - ext.size());
    QString dir = path.left(path.size() - name.size());
    return dir + stem + QStringLiteral(".bad.json");
}

Settings::Settings(const QString& path) : _path(path), _data(DEFAULT_SETTINGS()) { load(); }

QString Settings::secret_path() const {
    return QDir(QFileInfo(_path).absolutePath()).filePath(QLatin1String(STUDIO_KEY_FILE));
}

void Settings::_take_secret() {
    auto it = _data.find(SECRET_KEY);
    if (it == _data.end()) return;
    _secret = *it;
    _data.erase(it);
}

void Settings::load() {
    std::optional<Json> stored;
    if (QFileInfo::exists(_path)) {
        try {
            stored = read_settings_file(_path);
        } catch (...) {
            log::exception(lcConfig(), QStringLiteral("Settings file unreadable; backing up and using defaults"));
            keep_bad_copy(_path);
        }
    }
    std::lock_guard lock(_mutex);
    if (stored) overlay_and_repair(_data, *stored);
    // A plain key of an older settings file moves to the key file at the next save; a key file
    // that exists holds the newer key.
    _take_secret();
    const QString key_file = secret_path();
    if (QFileInfo::exists(key_file) || QFileInfo(key_file).isSymLink()) {
        _secret = json::from_qstring(read_secret_file(key_file));
        _secret_on_disk = _secret;
    }
}

Settings::~Settings() {
    {
        std::lock_guard lock(_queue_mutex);
        _stop = true;
    }
    _queue_cv.notify_all();
    // The writer takes what is still queued before it sees the stop.
    if (_writer.joinable()) _writer.join();
}

json::Json Settings::operator[](const std::string& key) const {
    std::lock_guard lock(_mutex);
    if (key == SECRET_KEY && _secret) return *_secret;
    auto it = _data.find(key);
    if (it != _data.end()) return *it;
    const Json* d = table_default(key);
    return d ? *d : Json();
}

json::Json Settings::get(const std::string& key, const json::Json& fallback) const {
    std::lock_guard lock(_mutex);
    if (key == SECRET_KEY) return _secret ? *_secret : fallback;
    auto it = _data.find(key);
    return it != _data.end() ? *it : fallback;
}

void Settings::set(const std::string& key, json::Json value) {
    std::lock_guard lock(_mutex);
    _data[key] = std::move(value);
    _take_secret();
}

void Settings::update(const json::Json& members) {
    if (!members.is_object()) throw ValueError(QStringLiteral("Settings can only be updated from an object"));
    std::lock_guard lock(_mutex);
    for (auto it = members.begin(); it != members.end(); ++it) _data[it.key()] = it.value();
    _take_secret();
}

bool Settings::contains(const std::string& key) const {
    std::lock_guard lock(_mutex);
    if (key == SECRET_KEY) return _secret.has_value();
    return _data.contains(key);
}

void Settings::edit(const std::function<void(json::Json&)>& change) {
    std::lock_guard lock(_mutex);
    change(_data);
    if (!_data.is_object()) _data = Json::object();
    _take_secret();
}

void Settings::_save_secret(const std::optional<json::Json>& secret) {
    const QString path = secret_path();
    const QString text = secret && secret->is_string() ? json::to_qstring(*secret)
                         : secret && !secret->is_null() ? QString::fromStdString(json::dumps(*secret))
                                                         : QString();
    if (text.isEmpty()) {
        if ((QFileInfo::exists(path) || QFileInfo(path).isSymLink()) && !QFile::remove(path))
            throw OSError(QStringLiteral("Cannot remove %1").arg(path));
        return;
    }
    QTemporaryFile tmp(path + QStringLiteral(".XXXXXX.tmp"));
    if (!tmp.open()) throw OSError(QStringLiteral("Cannot create a temporary file beside %1: %2").arg(path, tmp.errorString()));
    // Owner only before a byte of the key is written.
    if (!tmp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw OSError(QStringLiteral("Cannot protect %1").arg(tmp.fileName()));
    write_all(tmp, protect_secret(text.toUtf8()));
    tmp.close();
    QString reason;
    if (!platform::replace_file(tmp.fileName(), path, &reason))
        throw OSError(QStringLiteral("Cannot replace %1: %2").arg(path, reason));
    tmp.setAutoRemove(false);
}

json::Json Settings::data() const {
    std::lock_guard lock(_mutex);
    return _data;
}

Settings::Snapshot Settings::_snapshot() {
    std::lock_guard lock(_mutex);
    return Snapshot{++_next_seq, _data, _secret};
}

bool Settings::save() {
    Snapshot s = _snapshot();
    std::lock_guard save_lock(_save_mutex);
    return _write(std::move(s));
}

void Settings::save_async(std::function<void(bool ok)> done) {
    Snapshot s = _snapshot();
    {
        std::lock_guard lock(_queue_mutex);
        _pending = std::move(s);  // an older copy still waiting is dropped: this one holds it all
        if (done) _pending_done.push_back(std::move(done));
        if (!_writer.joinable())
            _writer = threads::start_thread(QStringLiteral("SettingsWriter"), [this] { _run_writer(); });
    }
    _queue_cv.notify_all();
}

void Settings::flush() {
    std::unique_lock lock(_queue_mutex);
    _queue_cv.wait(lock, [this] { return !_pending && !_writing; });
}

void Settings::_run_writer() {
    for (;;) {
        Snapshot s;
        std::vector<std::function<void(bool)>> done;
        {
            std::unique_lock lock(_queue_mutex);
            _queue_cv.wait(lock, [this] { return _pending || _stop; });
            if (!_pending) return;
            s = std::move(*_pending);
            _pending.reset();
            done.swap(_pending_done);
            _writing = true;
        }
        bool ok = false;
        try {
            std::lock_guard save_lock(_save_mutex);
            ok = _write(std::move(s));
        } catch (...) {
            log::exception(lcConfig(), QStringLiteral("Could not save settings"));
        }
        for (const auto& f : done) threads::run_guarded([&] { f(ok); });
        {
            std::lock_guard lock(_queue_mutex);
            _writing = false;
        }
        _queue_cv.notify_all();
    }
}

bool Settings::_write(Snapshot s) {
    // A newer copy reached the file (or failed to) already.
    if (s.seq <= _written_seq) return _written_ok;
    _written_seq = s.seq;
    _written_ok = false;
    Json& snapshot = s.data;
    const std::optional<Json>& secret = s.secret;

    std::vector<std::string> non_finite = null_non_finite(snapshot);
    if (!non_finite.empty()) {
        std::sort(non_finite.begin(), non_finite.end());
        non_finite.erase(std::unique(non_finite.begin(), non_finite.end()), non_finite.end());
        QStringList names;
        for (const std::string& k : non_finite) names << QString::fromStdString(k);
        log::warning(lcConfig(), QStringLiteral("Settings saved with null for a number that is not finite in: %1")
                                     .arg(names.join(QStringLiteral(", "))));
    }
    // The key first: settings.json loses an older plain key only once the key file holds it.
    if (secret != _secret_on_disk) {
        try {
            _save_secret(secret);
            _secret_on_disk = secret;
        } catch (...) {
            log::exception(lcConfig(), QStringLiteral("Could not save settings"));
            return false;
        }
    }
    QFileInfo info(_path);
    QTemporaryFile tmp(QDir(info.absolutePath()).filePath(info.fileName() + QStringLiteral(".XXXXXX.tmp")));
    try {
        std::string body = json::dumps_indent(snapshot, 2);
        if (IS_WINDOWS) {
            std::string crlf;
            crlf.reserve(body.size() + body.size() / 16);
            for (char c : body) {
                if (c == '\n') crlf += '\r';
                crlf += c;
            }
            body.swap(crlf);
        }
        if (qint64(body.size()) > SETTINGS_MAX_BYTES)
            throw ValueError(QStringLiteral("The settings would take more than %1 bytes").arg(SETTINGS_MAX_BYTES));
        // QTemporaryFile makes the file readable and writable by the current user only.
        if (!tmp.open())
            throw OSError(QStringLiteral("Cannot create a temporary file beside %1: %2").arg(_path, tmp.errorString()));
        write_all(tmp, QByteArray::fromStdString(body));
        tmp.close();
        QString reason;
        if (!platform::replace_file(tmp.fileName(), _path, &reason))
            throw OSError(QStringLiteral("Cannot replace %1: %2").arg(_path, reason));
        tmp.setAutoRemove(false);  // it now is the settings file
        _written_ok = true;
        return true;
    } catch (...) {
        log::exception(lcConfig(), QStringLiteral("Could not save settings"));
        return false;  // the temporary file is removed with `tmp`
    }
}

}  // namespace velmora::config
