#pragma once
// The host's settings: one JSON object kept in memory, read at construction from
// "settings.json" over the built-in defaults, repaired, and written back atomically
// whenever a caller asks for it.
//
// Thread-safe: every read, write and save sees the data whole (one lock per object).
// Owns one worker thread, "SettingsWriter", started at the first save_async and joined by the
// destructor.

#include "velmora/config/defaults.h"
#include "velmora/config/paths.h"
#include "velmora/base/json.h"

#include <QString>
#include <QtGlobal>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace velmora::config {

// The largest settings file read or written. The host's settings take a few kilobytes; a
// larger file counts as unreadable, and a save that would write one is refused.
inline constexpr qint64 SETTINGS_MAX_BYTES = qint64(16) * 1024 * 1024;

// The one secret among the settings: the studio account key. It never goes into
// "settings.json" or any copy of the settings (data(), backups, reports): it lives in its own
// file beside it, STUDIO_KEY_FILE, readable by this user only and removed when emptied. get()
// and operator[] hand it out plain.
inline constexpr const char* SECRET_KEY = setting::StudioKey.key;
inline constexpr const char* STUDIO_KEY_FILE = "studio-key";

// JSON-backed settings. Writes are atomic so a crash can't corrupt them.
class Settings {
public:
    // Starts from a deep copy of DEFAULT_SETTINGS and lays the file at `path` over it.
    explicit Settings(const QString& path = SETTINGS_PATH());
    // Writes what save_async still holds, then ends the writer.
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // ---- reading and writing a setting by its row (config/setting_rows.h) ----
    // The value the program uses: the row's reader over what is stored under its key (the row's
    // default when nothing is).
    bool get(const FlagSetting& s) const { return _read(s); }
    int get(const WholeSetting<int>& s) const { return _read(s); }
    qint64 get(const WholeSetting<qint64>& s) const { return _read(s); }
    double get(const DecimalSetting& s) const { return _read(s); }
    QString get(const TextSetting& s) const { return _read(s); }
    QString get(const ChoiceSetting& s) const { return _read(s); }
    QStringList get(const TextListSetting& s) const { return _read(s); }
    json::Json get(const ValueSetting& s) const { return _read(s); }
    // Stores `value` in the row's stored form, in memory only (save() writes the file).
    void set(const FlagSetting& s, bool value) { set(s.key, stored_form(s, value)); }
    void set(const WholeSetting<int>& s, int value) { set(s.key, stored_form(s, value)); }
    void set(const WholeSetting<qint64>& s, qint64 value) { set(s.key, stored_form(s, value)); }
    void set(const DecimalSetting& s, double value) { set(s.key, stored_form(s, value)); }
    void set(const TextSetting& s, const QString& value) { set(s.key, stored_form(s, value)); }
    void set(const ChoiceSetting& s, const QString& value) { set(s.key, stored_form(s, value)); }
    void set(const TextListSetting& s, const QStringList& value) { set(s.key, stored_form(s, value)); }
    void set(const ValueSetting& s, json::Json value) { set(s.key, stored_form(s, value)); }

    // ---- the stored JSON by key, for work on the file as a whole (repairs, tests) ----
    // The program reads and writes its settings by their rows, above.
    // The stored value (also when it is null), else the value of the row's table, else null.
    json::Json operator[](const std::string& key) const;
    // The stored value (also when it is null), else `fallback`; the defaults are not consulted.
    json::Json get(const std::string& key, const json::Json& fallback = nullptr) const;
    // Stores a value in memory only: nothing is written, nothing is validated. A new key
    // goes to the end of the key order.
    void set(const std::string& key, json::Json value);
    // Stores several members of `members` (an object) at once, in their order.
    void update(const json::Json& members);
    bool contains(const std::string& key) const;
    // Runs `change` on the live data under the lock (for changes of nested values); it must
    // not call back into this object.
    void edit(const std::function<void(json::Json&)>& change);

    // Writes the data to the file atomically (a temporary file in the same folder, then a
    // rename over the old file). On failure logs "Could not save settings" and returns false;
    // the old file is left as it was. Data the reader would refuse (nested deeper than
    // json::MAX_DEPTH, or past SETTINGS_MAX_BYTES) is not written. A number that is not finite is written as null, since
    // JSON has no form for it.
    // Every save (this one and the writer's) is numbered when its copy of the data is taken, and
    // a save whose copy is older than one already written writes nothing: a later save is never
    // overtaken by an earlier one. Returns, then, whether the newest write so far succeeded.
    bool save();
    // The same save without the wait: takes a copy of the data here and hands it to the writer
    // thread, which writes the copies in order and, when several wait, only the newest. A failure
    // is logged as save() logs it. `done`, when given, runs on the writer once the write that
    // holds this copy (or a newer one) is done, with what save() would have returned.
    void save_async(std::function<void(bool ok)> done = {});
    // Returns once every copy handed to the writer before the call is written (or its failure
    // logged). For whatever reads the file next: a backup, the close before the hard exit. Never
    // called from a `done` (it runs on the writer, which would wait for itself).
    void flush();

    // A copy of the whole object, without the secret.
    json::Json data() const;
    const QString& path() const { return _path; }
    // The secret's file: STUDIO_KEY_FILE in the settings file's folder.
    QString secret_path() const;

private:
    // The row's reader over what is stored, under the lock; the secret is read from its own place.
    template <class Row>
    auto _read(const Row& row) const -> decltype(read_setting(row, nullptr)) {
        std::lock_guard lock(_mutex);
        if (row.key == std::string_view(SECRET_KEY)) return read_setting(row, _secret ? &*_secret : nullptr);
        return read_setting(row, member_of(_data, row.key));
    }
    void load();
    // Moves a secret that a caller or an older settings file put among the data to _secret.
    // Caller holds _mutex.
    void _take_secret();
    // What a save writes, taken whole under _mutex.
    struct Snapshot {
        quint64 seq = 0;
        json::Json data;
        std::optional<json::Json> secret;
    };
    Snapshot _snapshot();
    // Writes `s` unless a newer copy was written already. Caller holds _save_mutex. Reads only
    // `s`, the file paths and the save state below, never the live data.
    bool _write(Snapshot s);
    void _run_writer();
    // Writes or removes the secret's file.
    void _save_secret(const std::optional<json::Json>& secret);

    QString _path;
    mutable std::mutex _mutex;  // guards _data, _secret and _next_seq
    json::Json _data;
    std::optional<json::Json> _secret;  // absent: never set
    quint64 _next_seq = 0;

    std::mutex _save_mutex;  // one write at a time; guards the save state
    // The save state: the newest copy written (or tried), what it gave, and what the key file
    // holds (absent: no key file written or read in this run).
    quint64 _written_seq = 0;
    bool _written_ok = true;
    std::optional<json::Json> _secret_on_disk;

    // The writer's queue: the newest copy not yet taken, and whether one is being written.
    std::mutex _queue_mutex;
    std::condition_variable _queue_cv;
    std::optional<Snapshot> _pending;
    std::vector<std::function<void(bool)>> _pending_done;
    bool _writing = false;
    bool _stop = false;
    std::thread _writer;
};

// A volume as a whole number within the range of its row, rounded half to even (bad or missing
// values fall back to the row's default, held to the range).
int clamp_volume(const json::Json& v, const WholeSetting<int>& row);

// The file an unreadable settings file is copied to ("settings.json" -> "settings.bad.json").
QString bad_copy_path(const QString& path);

}  // namespace velmora::config
