#pragma once
// A test over a fresh host window (test::HostWindow) and the songs it handles: the window, its
// show and its database at hand, and library songs made from a title.

#include "tests/support/host_window.h"
#include "velmora/db/showdb.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/main_window.h"

#include <QString>
#include <gtest/gtest.h>

namespace velmora::test {

class HostWindowTest : public ::testing::Test {
protected:
    HostWindow host;
    ui::MainWindow& w = host.window();
    show::ShowManager& show = host.show();
    db::ShowDB& sdb = host.db();
};

// A 200 s song by "Art" titled `title`, at /k/<title><ext>.
inline db::SongRecord song_record(const QString& title, const QString& ext = QStringLiteral(".cdg")) {
    db::SongRecord r;
    r.path = QStringLiteral("/k/") + title + ext;
    r.artist = QStringLiteral("Art");
    r.title = title;
    r.duration = 200.0;
    return r;
}


}  // namespace velmora::test
