/*
 * Stands in for the application behind the song maker: requests for settings, singers and queues
 * go to real objects over files in a fresh folder, while messages to the user are recorded in
 * plain lists. A test builds the host, hands it to a SongMaker, and then reads the lists or asks
 * the database what was queued. Two flags make chosen callbacks throw, so a test can see how the
 * caller copes with a failing host. The lists have no lock.
 */
#pragma once
// A SongMakerHost for tests: real settings and show database files in a fresh folder, a real
// ShowManager for the rotation and queues, and a record of what the job owner told the host.

#include "tests/support/profile.h"
#include "velmora/config/settings.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/db/song_records.h"
#include "velmora/show/manager.h"
#include "velmora/song_maker/jobs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace velmora::test {

// The arguments of one ready_notice call. The take callback is stored without being run, so a test
// decides if and when the offer is accepted.
struct Notice {
    QString label, extra, offer;
    std::function<void()> take;
};

class MakerHost : public song_maker::SongMakerHost {
public:
    // The order matters: init_db prepares the database file before ShowDB opens it, and the
    // ShowManager is built on that open ShowDB.
    MakerHost() : folder(make_temp_dir(QStringLiteral("maker"))) {
        settings = std::make_unique<config::Settings>(folder + QStringLiteral("/settings.json"));
        db::init_db(folder + QStringLiteral("/show.db"));
        sdb = std::make_unique<db::ShowDB>(folder + QStringLiteral("/show.db"));
        show = std::make_unique<show::ShowManager>(*sdb);
    }

    config::Settings& maker_settings() override { return *settings; }
    db::ShowDB& show_db() override { return *sdb; }
    void status(const QString& text) override { statuses << text; }
    std::optional<qint64> add_singer(const QString& name) override { return show->add_singer(name); }
    // Nobody is asked here: the flag is recorded for the test, each song is added in list order,
    // and the count returned is the size of the list given.
    std::optional<int> queue_songs(qint64 sid, const QList<db::SongRecord>& songs, bool ask) override {
        asked.append(ask);
        for (const db::SongRecord& s : songs) show->add_song(sid, s);
        return int(songs.size());
    }
    QStringList singer_names_tonight() override {
        if (names_fail) throw std::runtime_error("no rotation");
        QStringList out;
        for (qint64 sid : show->rotation()) out << sdb->singer_name(sid);
        return out;
    }
    void note_change(const QString& path) override {
        // The path is recorded before the throw, so a test can still see that the call was made
        // when note_fails is set.
        noted << path;
        if (note_fails) throw std::runtime_error("library gone");
    }
    void ready_notice(const QString& label, const QString& extra, const QString& offer,
                      std::function<void()> take) override {
        notices.append({label, extra, offer, std::move(take)});
    }

    // A library song row.
    void add_library_song(const QString& path, const QString& artist = QStringLiteral("A"),
                          const QString& title = QStringLiteral("T")) {
        // Root '/' and 200 seconds are fixed; a test varies the path, artist and title.
        SQLite::Statement st(sdb->con(), "INSERT INTO songs(path, root, artist, title, duration) VALUES (?, '/', ?, ?, 200)");
        st.bind(1, path.toStdString());
        st.bind(2, artist.toStdString());
        st.bind(3, title.toStdString());
        st.exec();
    }
    // The queued paths of a singer by name ("" list when the singer is unknown).
    QStringList queued_for(const QString& name) {
        QStringList out;
        // The name is resolved to an id first, and the paths then come in the order the database
        // returns the queue.
        if (auto sid = sdb->singer_id_for(name))
            for (const auto& row : sdb->queue(*sid)) out << row.path;
        return out;
    }
    QStringList rotation_names() {
        QStringList out;
        for (qint64 sid : show->rotation()) out << sdb->singer_name(sid);
        return out;
    }

    // Members are destroyed in reverse order of declaration, so the manager goes before the
    // database object it was built on, and the settings go after both.
    QString folder;
    std::unique_ptr<config::Settings> settings;
    std::unique_ptr<db::ShowDB> sdb;
    std::unique_ptr<show::ShowManager> show;
    QStringList statuses;
    QList<Notice> notices;
    QStringList noted;
    QList<bool> asked;
    bool names_fail = false;
    bool note_fails = false;
};

}  // namespace velmora::test
