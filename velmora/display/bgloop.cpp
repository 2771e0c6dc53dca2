/*
 * Turns a background choice into frames held in memory as encoded image bytes, with a rate to show
 * them at. load decides what the choice is: a built-in name and a zip go to _from_zip, an image is
 * read as a single frame, and another existing file goes to _from_video. That one has ffmpeg write
 * JPEG files into a cache folder named by _cache_key and reads them back, and a marker file
 * written last tells later calls that the folder is complete. Failures are thrown, except that a
 * choice that names no file is logged and gives no frames. A conversion blocks the calling thread
 * until ffmpeg ends or runs out of time.
 */
#include "velmora/display/bgloop.h"

#include "velmora/base/errors.h"
#include "velmora/base/json.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/platform/processes/child_process.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <zip.h>

#include <algorithm>
#include <memory>

namespace velmora::display {
namespace {

VELMORA_LOGGER(lcBgloop, "velmora.bgloop")

constexpr double DEFAULT_FPS = 30.0;
// A "loop.json" larger than this is not read (it only ever holds a rate).
constexpr zip_uint64_t MAX_LOOP_JSON_BYTES = 64 * 1024;
// Lies in the folder beside the frames. Only its presence as a file is tested, not its text, and
// without a ".jpg" ending it is never taken for a frame.
const QString DONE_MARKER = QStringLiteral("done");
const QByteArray DONE_TEXT = QByteArrayLiteral("ok");

struct ZipCloser {
    // zip_discard closes the archive without writing anything back and reports no failure, which
    // suits a read-only archive and a deleter.
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

QString zip_error_text(zip_error_t* err) { return QString::fromUtf8(zip_error_strerror(err)); }

// The caller owns the archive and must keep it open while read_member works on it.
ZipPtr open_archive(const QString& path) {
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!z) {
        // A failed zip_open leaves only a code and no archive to ask, so a temporary error object
        // turns the code into text.
        zip_error_t err;
        zip_error_init_with_code(&err, code);
        // The text belongs to `err`; it is copied into a QString before zip_error_fini frees it.
        const QString why = zip_error_text(&err);
        zip_error_fini(&err);
        throw OSError(QStringLiteral("Cannot open the loop archive %1: %2").arg(path, why));
    }
    return ZipPtr(z);
}

// The whole member at `index`, which states `size` bytes. Never reads more than that.
QByteArray read_member(zip_t* z, zip_uint64_t index, zip_uint64_t size) {
    zip_file_t* zf = zip_fopen_index(z, index, 0);
    if (!zf) throw OSError(zip_error_text(zip_get_error(z)));
    // Closes the member on every way out, including the throw in the loop.
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> guard(zf, zip_fclose);
    QByteArray data(qsizetype(size), Qt::Uninitialized);
    zip_uint64_t got = 0;
    // zip_fread may return fewer bytes than asked for, so it is called until the stated size is
    // reached.
    while (got < size) {
        const zip_int64_t n = zip_fread(zf, data.data() + got, size - got);
        if (n < 0) throw OSError(zip_error_text(zip_file_get_error(zf)));
        if (n == 0) break;
        got += zip_uint64_t(n);
    }
    // The buffer was not initialised. If the member ended early, this drops the tail that was
    // never filled.
    data.truncate(qsizetype(got));
    return data;
}

// The rate a "loop.json" gives: a number (true/false as 1/0) or a text holding a decimal
// number under "fps"; 30 for anything else.
double rate_of(const QByteArray& json) {
    const std::optional<json::Json> read = json::try_loads(json);
    if (!read || !read->is_object()) return DEFAULT_FPS;
    const json::Json& doc = *read;
    const auto it = doc.find("fps");
    if (it == doc.end()) return DEFAULT_FPS;
    // The JSON library does not count true and false as numbers, so they need a test of their own.
    if (it->is_boolean()) return it->get<bool>() ? 1.0 : 0.0;
    if (it->is_number()) return it->get<double>();
    if (it->is_string()) {
        bool ok = false;
        // Spaces around the number are allowed: " 29.97 " gives 29.97, while "30 fps" fails and
        // falls through to the default.
        const double v = QString::fromStdString(it->get<std::string>()).trimmed().toDouble(&ok);
        if (ok) return v;
    }
    return DEFAULT_FPS;
}

QByteArray read_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw OSError(QStringLiteral("Cannot read %1: %2").arg(path, f.errorString()));
    return f.readAll();
}

// ffmpeg reads every "%" of its output pattern as a field: the folder's own are doubled.
QString output_pattern(const QString& folder) {
    QString escaped = folder;
    escaped.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // The leading zeros make text order equal frame order, which jpg_names relies on: 0002.jpg
    // sorts before 0010.jpg. A folder "/v/50%" gives "/v/50%%/%04d.jpg".
    return config::join(escaped, QStringLiteral("%04d.jpg"));
}

void run_ffmpeg(const QString& ffmpeg, const QStringList& args) {
    QProcess p;
    // ffmpeg's messages go straight to the program's own output, so no pipe has to be emptied
    // while this thread waits.
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    // ffmpeg takes key presses from its standard input; with the null device it cannot use up the
    // program's input or wait for it.
    p.setStandardInputFile(QProcess::nullDevice());
    platform::end_with_program(p);
    p.start(ffmpeg, args, QIODevice::ReadOnly);
    if (!p.waitForStarted(-1)) throw OSError(QStringLiteral("Cannot start %1: %2").arg(ffmpeg, p.errorString()));
    if (!p.waitForFinished(CONVERT_TIMEOUT_MS)) {
        // After the kill a short wait lets the process really end before `p` is destroyed.
        p.kill();
        p.waitForFinished(5000);
        throw OSError(QStringLiteral("ffmpeg did not finish the background video within %1 seconds")
                          .arg(CONVERT_TIMEOUT_MS / 1000));
    }
    // Both are needed: the exit code means nothing after a crash, and a normal exit can still
    // report a failed conversion.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw OSError(QStringLiteral("ffmpeg could not convert the background video (exit status %1)").arg(p.exitCode()));
}

// _from_video uses this both to clear old frames and to read new ones, so the two agree on which
// files are frames. The match is case-sensitive and takes in ffmpeg's lower-case names.
QStringList jpg_names(const QDir& dir) {
    QStringList names = dir.entryList({QStringLiteral("*.jpg")}, QDir::Files | QDir::CaseSensitive, QDir::NoSort);
    std::sort(names.begin(), names.end());  // by character code
    return names;
}

}  // namespace

// The first text of each pair is the value load compares a choice with and also the name of the
// zip in the assets' "backgrounds" folder; the second is the label. Renaming a key therefore means
// renaming its archive.
const std::vector<std::pair<QString, QString>>& BUILT_IN() {
    static const std::vector<std::pair<QString, QString>> table{
        {QStringLiteral("golden-spotlight"), QStringLiteral("Golden spotlights")},
        {QStringLiteral("stage-lights"), QStringLiteral("Stage lights")},
        {QStringLiteral("gold-dust"), QStringLiteral("Gold dust")},
        {QStringLiteral("starfield"), QStringLiteral("Starfield")},
        {QStringLiteral("teal-wave"), QStringLiteral("Teal particle wave")},
        {QStringLiteral("violet-silk"), QStringLiteral("Violet silk")},
        {QStringLiteral("soft-bokeh"), QStringLiteral("Soft bokeh")},
        {QStringLiteral("red-glow"), QStringLiteral("Red glow")},
        {QStringLiteral("dark-liquid"), QStringLiteral("Dark liquid")},
    };
    return table;
}

// The keys repeat those of BUILT_IN, and nothing ties the two tables together: a background added
// only there gets no value here.
std::optional<int> built_in_dim(const QString& name) {
    static const std::vector<std::pair<QString, int>> dims{
        {QStringLiteral("golden-spotlight"), 35}, {QStringLiteral("stage-lights"), 35},
        {QStringLiteral("gold-dust"), 20},        {QStringLiteral("starfield"), 20},
        {QStringLiteral("teal-wave"), 15},        {QStringLiteral("violet-silk"), 30},
        {QStringLiteral("soft-bokeh"), 50},       {QStringLiteral("red-glow"), 40},
        {QStringLiteral("dark-liquid"), 35},
    };
    for (const auto& [key, dim] : dims)
        if (key == name) return dim;
    return std::nullopt;
}

// The dots are part of the entries, so is_image, which compares endings, accepts "a.png" but not a
// file called "mypng".
const QStringList& IMAGE_EXTS() {
    static const QStringList exts{QStringLiteral(".png"),  QStringLiteral(".jpg"),  QStringLiteral(".jpeg"),
                                  QStringLiteral(".bmp"),  QStringLiteral(".webp"), QStringLiteral(".gif")};
    return exts;
}

// Judges by the name alone, in upper or lower case; the file need not exist.
bool is_image(const QString& path) {
    if (path.isEmpty()) return false;
    return std::any_of(IMAGE_EXTS().cbegin(), IMAGE_EXTS().cend(),
                       [&](const QString& e) { return path.endsWith(e, Qt::CaseInsensitive); });
}

Frames load(const QString& choice, const QString& ffmpeg) {
    if (choice.isEmpty()) return {};
    // Built-in names are tried before the disk, so "starfield" means the built-in even if a file
    // of that name is in the working folder.
    for (const auto& [name, label] : BUILT_IN()) {
        if (name == choice)
            return _from_zip(config::join(config::join(config::ASSETS_DIR(), QStringLiteral("backgrounds")),
                                          choice + QStringLiteral(".zip")));
    }
    const QFileInfo info(choice);
    if (info.isFile()) {
        if (choice.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive)) return _from_zip(choice);
        // The file's bytes become the only frame, undecoded. This also holds for a .gif, which is
        // not split into its pictures.
        if (is_image(choice)) return Frames{{read_file(choice)}, 1.0};
        // Whatever is neither a zip nor an image by its name is left to ffmpeg to make sense of.
        return _from_video(choice, ffmpeg);
    }
    log::warning(lcBgloop(), QStringLiteral("Background video not found: %1").arg(choice));
    return {};
}

// Works in two passes: the first reads the rate and lists the JPEG members, the second reads them
// in name order, since an archive may store its entries in any order.
Frames _from_zip(const QString& path) {
    ZipPtr z = open_archive(path);
    struct Member {
        QByteArray name;
        zip_uint64_t index;
        zip_uint64_t size;
    };
    std::vector<Member> members;
    Frames out;
    const zip_int64_t n = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z.get(), zip_uint64_t(i), 0, &st) != 0) throw OSError(zip_error_text(zip_get_error(z.get())));
        if (!(st.valid & ZIP_STAT_NAME)) continue;
        const QByteArray name(st.name);
        const zip_uint64_t size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        // Only an entry with exactly this name counts; one inside a folder of the archive has the
        // folder in its name and is passed over.
        if (name == "loop.json") {
            if (size <= MAX_LOOP_JSON_BYTES) {
                try {
                    out.fps = rate_of(read_member(z.get(), zip_uint64_t(i), size));
                } catch (const std::exception&) {
                    out.fps = DEFAULT_FPS;  // an unreadable rate only costs the rate
                }
            }
        } else if (QString::fromUtf8(name).endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive)) {
            // The index is kept with the name because sorting moves the members away from their
            // places in the archive.
            members.push_back({name, zip_uint64_t(i), size});
        }
    }
    // Names as stored (UTF-8), compared byte by byte: the order of their character codes.
    std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return a.name < b.name; });
    qint64 total = 0;
    for (const Member& m : members) {
        // `total` never exceeds the cap, so the difference is not negative. Comparing with the
        // room left, rather than adding first, keeps a huge stated size from overflowing the sum.
        // With 10 bytes left, a member of 10 is taken and one of 11 ends the loop.
        if (m.size > zip_uint64_t(MAX_ARCHIVE_FRAME_BYTES - total)) {
            log::warning(lcBgloop(), QStringLiteral("Background loop %1 holds more than %2 MB of frames; "
                                                    "only its first %3 frames are shown")
                                         .arg(path)
                                         .arg(MAX_ARCHIVE_FRAME_BYTES / (1024 * 1024))
                                         .arg(out.frames.size()));
            // Stops instead of trying smaller members further on, so the frames shown are an
            // unbroken run from the start.
            break;
        }
        out.frames.append(read_member(z.get(), m.index, m.size));
        total += qint64(m.size);
    }
    return out;
}

// The key changes with the file's path, size or modification second, so an edited video gets a new
// folder instead of its old frames.
QString _cache_key(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) throw OSError(QStringLiteral("Cannot read %1").arg(path));
    // Normalised without following links: the path as the host chose it, made absolute.
    const QString abs = QDir::cleanPath(info.absoluteFilePath());
    const qint64 mtime = info.lastModified().toMSecsSinceEpoch() / 1000;  // toward zero
    const QString text = QStringLiteral("%1|%2|%3").arg(abs).arg(info.size()).arg(mtime);
    // A file "/v/a.mp4" of 1000 bytes with time 50 is hashed as "/v/a.mp4|1000|50". The first 16
    // of the 40 hex digits are kept as the folder name.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

// The picture is scaled until it covers 1280x720 and the excess is cropped: 640x480 becomes
// 1280x960 and loses 240 lines. Twenty seconds at 30 frames a second make about 600 files. "-y"
// matters because ffmpeg has no input on which to ask before overwriting.
QStringList _ffmpeg_args(const QString& path, const QString& folder) {
    // Only the file protocol, and the input named as a file: a chosen name such as
    // "concat:x.mp4" must not make ffmpeg open something else.
    return {QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-y"),
            QStringLiteral("-protocol_whitelist"),
            QStringLiteral("file"),
            QStringLiteral("-i"),
            QStringLiteral("file:") + QDir::cleanPath(QFileInfo(path).absoluteFilePath()),
            QStringLiteral("-an"),
            QStringLiteral("-t"),
            QStringLiteral("20"),
            QStringLiteral("-vf"),
            QStringLiteral("scale=1280:720:force_original_aspect_ratio=increase,crop=1280:720,fps=30"),
            QStringLiteral("-q:v"),
            QStringLiteral("4"),
            output_pattern(folder)};
}

Frames _from_video(const QString& path, const QString& ffmpeg, const QString& frames_root) {
    // Checked before the cache is looked at, so a video converted earlier also needs an ffmpeg
    // path.
    if (ffmpeg.isEmpty()) throw UserError(QStringLiteral("ffmpeg is needed to use your own background video."));
    const QString root =
        frames_root.isEmpty() ? config::join(config::CACHE_DIR(), QStringLiteral("bgloop")) : frames_root;
    const QString folder = config::join(root, _cache_key(path));
    const QString done = config::join(folder, DONE_MARKER);
    // Without the marker the folder may hold a conversion that was broken off, so it is done again
    // from the start.
    if (!QFileInfo(done).isFile()) {
        if (!QDir().mkpath(folder)) throw OSError(QStringLiteral("Cannot create folder %1").arg(folder));
        const QDir dir(folder);
        // ffmpeg overwrites only the numbers it reaches. If 300 old frames were left and the new
        // run made 200, the last 100 would be played as part of it.
        for (const QString& name : jpg_names(dir)) {
            if (!QFile::remove(dir.filePath(name)))
                throw OSError(QStringLiteral("Cannot remove %1").arg(dir.filePath(name)));
        }
        run_ffmpeg(ffmpeg, _ffmpeg_args(path, folder));
        // Written only once run_ffmpeg has returned. If it throws, no marker exists and the next
        // call converts again.
        QFile marker(done);
        if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate) || marker.write(DONE_TEXT) != DONE_TEXT.size())
            throw OSError(QStringLiteral("Cannot write %1: %2").arg(done, marker.errorString()));
    }
    const QDir dir(folder);
    Frames out;
    // The names are sorted before the list is cut, so the limit keeps the earliest frames. The
    // rate stays at the default of Frames.
    for (const QString& name : jpg_names(dir).mid(0, MAX_FRAMES)) out.frames.append(read_file(dir.filePath(name)));
    return out;
}

}  // namespace velmora::display
