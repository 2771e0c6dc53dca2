// A search over shared rows while the GUI side swaps their texts, for ThreadSanitizer. Not part
// of the test programs (they are built without it); run by hand from the source folder after
// building velmora_core in build/:
//
//   g++ -std=c++20 -O1 -g -fsanitize=thread -fPIC -I. $(pkg-config --cflags Qt6Core) \
//     tests/ui/bgm_window/tsan/row_swap.cpp velmora/ui/bgm_window/browse.cpp \
//     velmora/ui/bgm_window/smart_match.cpp -o /tmp/row_swap build/libvelmora_core.a \
//     $(pkg-config --libs Qt6Core Qt6Gui Qt6Widgets Qt6Network) -licuuc -licui18n && /tmp/row_swap
//
// (the two browser files are compiled with the sanitizer; everything else comes from the plain
// library). It prints "clean" and exits 0 when the sanitizer found nothing.

#include "velmora/ui/bgm_window/browse.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdio>
#include <thread>

using namespace velmora::ui::bgm_window;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Rows rows;
    for (int i = 0; i < 4000; ++i) {
        const QString artist = QStringLiteral("Band %1").arg(i % 50);
        const QString title = QStringLiteral("Song %1 Love").arg(i);
        rows.push_back(std::make_shared<Row>(QStringLiteral("/m/%1.mp3").arg(i), QStringList{QStringLiteral("m")},
                                             RowText{title, artist, 0.0, make_hay(artist, title, {}, {}), false}));
    }
    std::atomic<bool> done{false};
    std::thread search([&] {
        // Off the main thread: cancel checks and pauses as in the window's search thread.
        for (int round = 0; round < 20; ++round) smart_match(rows, QStringLiteral("band lvoe"), 5000, [] { return false; });
        done = true;
    });
    int swaps = 0;
    while (!done) {
        const RowPtr& r = rows[static_cast<size_t>(swaps % 4000)];
        const RowTextPtr old = r->text();
        r->set_text(RowText{old->title + QStringLiteral(" (Live)"), old->artist, 123.0,
                            old->hay + QStringLiteral(" live"), true});
        ++swaps;
    }
    search.join();
    std::printf("clean after %d swaps\n", swaps);
    return 0;
}
