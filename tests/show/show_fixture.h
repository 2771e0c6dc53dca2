#pragma once
// A ShowManager over a fresh show database in the test's temporary profile, with a clock the
// test sets and helpers to arrange singers, queues and the playing song.

#include "velmora/show/manager.h"
#include "tests/db/db_fixture.h"

#include <memory>

namespace velmora::test {

class TestShow : public velmora::show::ShowManager {
public:
    using ShowManager::ShowManager;
    double clock = 1'800'000'000.0;
    // Marks a song as playing without the playing-turn operations.
    void put_on_stage(std::optional<qint64> sid, std::optional<qint64> item = std::nullopt) {
        _on_stage = sid;
        _playing_item = item;
    }

protected:
    double wall_time() const override { return clock; }
};

class ShowTest : public ShowDbTest {
protected:
    void SetUp() override {
        ShowDbTest::SetUp();
        sdb = show.get();
    }

    // A manager made now from the saved state; counts its `changed` signals.
    TestShow& start() {
        mgr = std::make_unique<TestShow>(*sdb);
        changes = 0;
        QObject::connect(mgr.get(), &velmora::show::ShowManager::changed, mgr.get(), [this] { ++changes; });
        return *mgr;
    }

    qint64 singer(const QString& name) { return sdb->find_or_create_singer(name); }
    // Singers by name, stored as the rotation in this order.
    QList<qint64> rotation_of(const QStringList& names) {
        QList<qint64> ids;
        for (const auto& n : names) ids << singer(n);
        sdb->set_rotation(ids);
        return ids;
    }
    qint64 queue(qint64 sid, const QString& file, std::optional<double> duration = std::nullopt) {
        return sdb->add_to_queue(sid, db::SongRecord{file, QString(), QString(), QString(), duration});
    }
    // A state value; "<none>" when the key was never stored.
    std::optional<QString> state(const char* k) { return sdb->get_state(QString::fromUtf8(k), QStringLiteral("<none>")); }

    db::ShowDB* sdb = nullptr;
    std::unique_ptr<TestShow> mgr;
    int changes = 0;
};

}  // namespace velmora::test
