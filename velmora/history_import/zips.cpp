#include "velmora/history_import/zips.h"

#include "velmora/base/errors.h"
#include "velmora/library/zips.h"
#include "velmora/platform/files/private_files.h"
#include "velmora/zip/members.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <utility>
#include <vector>

namespace velmora::history_import {
namespace {

// Lower-cased base name → member index; folder entries left out, a later member winning.
QHash<QString, zip_uint64_t> member_index(zip_t* z) {
    QHash<QString, zip_uint64_t> index;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* raw = zip_get_name(z, zip_uint64_t(i), 0);
        if (!raw) continue;
        QString name = QString::fromUtf8(raw);
        if (name.endsWith(QLatin1Char('/'))) continue;
#ifdef Q_OS_WIN
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
        index.insert(name.mid(name.lastIndexOf(QLatin1Char('/')) + 1).toLower(), zip_uint64_t(i));
    }
    return index;
}

// Refuses a member whose declared size is beyond what an Access file or a history export can be.
void check_size(zip_t* z, zip_uint64_t index, const QString& zip_path) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, index, 0, &st) != 0)
        throw OSError(QStringLiteral("Couldn't read %1: %2").arg(zip_path, QString::fromUtf8(zip_strerror(z))));
    if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(MAX_MEMBER_BYTES))
        throw UserError(QStringLiteral("%1 holds a file larger than 2 GB (%2); it is not a backup that can be imported.")
                            .arg(QFileInfo(zip_path).fileName(), QString::fromUtf8(zip_get_name(z, index, 0))));
}

void copy_member(zip_t* z, zip_uint64_t index, const QString& out_path) {
    // Another program's history is this user's only from the file's creation.
    platform::make_private_file(out_path);
    QFile out(out_path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw OSError(QStringLiteral("Couldn't write %1: %2").arg(out_path, out.errorString()));
    // Pieces of at most a megabyte each, stopped at the member's declared size.
    zip::stream_member(z, index, [&](const char* data, qint64 size) {
        if (out.write(data, size) != size)
            throw OSError(QStringLiteral("Couldn't write %1: %2").arg(out_path, out.errorString()));
        return true;
    });
    if (!out.flush()) throw OSError(QStringLiteral("Couldn't write %1: %2").arg(out_path, out.errorString()));
    out.close();
}

// Copies the wanted members present in the zip under their fixed names; the first must be there.
std::optional<QString> extract(const QString& zip_path, const QString& dest, const QStringList& wanted) {
    const library::ZipPtr z = library::open_zip(zip_path);
    const QHash<QString, zip_uint64_t> index = member_index(z.get());
    if (!index.contains(wanted.front())) return std::nullopt;
    std::vector<std::pair<QString, zip_uint64_t>> members;
    for (const QString& w : wanted) {
        if (index.contains(w)) members.emplace_back(w, index.value(w));
    }
    for (const auto& [name, i] : members) check_size(z.get(), i, zip_path);
    for (const auto& [name, i] : members) copy_member(z.get(), i, QDir(dest).filePath(name));
    return QDir(dest).filePath(wanted.front());
}

}  // namespace

std::optional<QString> extract_hoster_zip(const QString& zip_path, const QString& dest) {
    return extract(zip_path, dest, {QStringLiteral("singers.mdb"), QStringLiteral("songs.mdb")});
}

std::optional<QString> extract_velmora_zip(const QString& zip_path, const QString& dest) {
    return extract(zip_path, dest, {QStringLiteral("singer-history.csv")});
}

}  // namespace velmora::history_import
