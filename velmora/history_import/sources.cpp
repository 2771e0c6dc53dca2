/*
 * Decides which reader handles a chosen history file and which path that reader should open.
 * find_source branches on the extension: archives are unpacked first, databases go through
 * access_source for a look at their layout, and the rest is treated as CSV. A result carries
 * either a reader from the one shared table or a refusal text for the host. Nothing is imported
 * here; the caller runs the reader's function.
 */
#include "velmora/history_import/sources.h"

#include "velmora/history_import/access.h"
#include "velmora/history_import/zips.h"

#include <QFileInfo>

namespace velmora::history_import {

const QList<HistoryReader>& HISTORY_READERS() {
    // The list is static and constant, so the pointers reader_of hands out stay valid. The kinds
    // of the database readers must equal the words detect_access_kind returns, as the match is
    // exact. The CSV entry has no read function, so callers must test it before calling.
    static const QList<HistoryReader> readers = {
        {QStringLiteral("karma"), QStringLiteral("Karma"),
         [](const QString& path, const Progress& p, const QString& db) { return import_karma(path, p, db); }},
        {QStringLiteral("hoster"), QStringLiteral("MTU Hoster"),
         [](const QString& path, const Progress& p, const QString& db) { return import_hoster(path, p, db); }},
        {QStringLiteral("csv"), QString(), {}},
    };
    return readers;
}

const HistoryReader* reader_of(const QString& kind) {
    for (const HistoryReader& r : HISTORY_READERS())
        if (r.kind == kind) return &r;
    return nullptr;
}

namespace {

// Takes just the part after the last dot, in lower case and with the dot: "backup.old.ZIP" gives
// ".zip".
QString extension(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}

HistorySource access_source(const QString& mdb) {
    QString path = mdb;
    QString kind = detect_access_kind(path);
    // The host may have picked another database of the same program. The file found in its place
    // is accepted just when its own layout is "hoster"; otherwise path and kind stay as they were
    // and the refusal below follows.
    if (kind == QLatin1String("unknown")) {
        const std::optional<QString> alt = hoster_singers_file(path);
        if (alt && !alt->isEmpty() && *alt != path && detect_access_kind(*alt) == QLatin1String("hoster")) {
            path = *alt;
            kind = QStringLiteral("hoster");
        }
    }
    const HistoryReader* reader = reader_of(kind);
    // A layout that was recognised but has no reader in the table is refused like an unknown one.
    if (reader && reader->read) return {path, reader, {}};
    return {path, nullptr,
            QStringLiteral("This database layout isn't supported for direct import yet.\n\nMost hosting programs can "
                           "export singer history to a spreadsheet or CSV file. Export it there, then choose that file "
                           "here instead.")};
}

}  // namespace

bool unpacks(const QString& chosen) { return extension(chosen) == QLatin1String(".zip"); }

HistorySource find_source(const QString& chosen, const QString& folder) {
    const QString ext = extension(chosen);
    if (ext == QLatin1String(".zip")) {
        // The extracted database still goes through the layout check, so a Hoster archive can end
        // in a refusal as well.
        if (const std::optional<QString> hoster = extract_hoster_zip(chosen, folder)) return access_source(*hoster);
        if (const std::optional<QString> mine = extract_velmora_zip(chosen, folder))
            return {*mine, reader_of(QStringLiteral("csv")), {}};
        return {chosen, nullptr,
                QStringLiteral("That .zip isn't a Velmora Host or Hoster backup.\n\nChoose a Velmora Host backup .zip, "
                               "the singer-history.csv you exported, or your old program's history file.")};
    }
    if (ext == QLatin1String(".mdb")) return access_source(chosen);
    // A file without an extension also lands here.
    return {chosen, reader_of(QStringLiteral("csv")), {}};
}

}  // namespace velmora::history_import
