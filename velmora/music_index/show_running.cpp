/*
 * Keeps one callable under g_mutex and passes on its answer; show_running calls a copy with the
 * mutex free, so the callable may itself use set_show_running.
 */
#include "velmora/music_index/show_running.h"

#include <mutex>

namespace velmora::music_index {

namespace {
std::mutex g_mutex;
std::function<bool()> g_hook;
}  // namespace

void set_show_running(std::function<bool()> fn) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_hook = std::move(fn);
}

bool show_running() {
    std::function<bool()> fn;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        fn = g_hook;
    }
    return fn ? fn() : false;
}

}  // namespace velmora::music_index
