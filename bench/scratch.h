#pragma once
// Scratch folders that a benchmark program keeps to its end. The window benchmarks end with a
// hard exit (gui_bench_main.h), past which no destructor runs: such a folder is a ScratchDir,
// which remove_scratch_dirs() removes before that exit, so no run leaves one behind.

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <mutex>
#include <vector>

namespace velmora::bench {

namespace detail {
inline std::mutex& scratch_lock() {
    static std::mutex m;
    return m;
}
inline std::vector<QString>& scratch_paths() {
    static std::vector<QString> paths;
    return paths;
}
}  // namespace detail

// A QTemporaryDir (removed by its destructor as usual) that remove_scratch_dirs() also removes.
class ScratchDir : public QTemporaryDir {
public:
    ScratchDir() { keep(); }
    explicit ScratchDir(const QString& pattern) : QTemporaryDir(pattern) { keep(); }

private:
    void keep() {
        if (!isValid()) return;
        const std::lock_guard hold(detail::scratch_lock());
        detail::scratch_paths().push_back(path());
    }
};

// Removes every ScratchDir made so far, with what it holds (before the program's hard exit).
inline void remove_scratch_dirs() {
    const std::lock_guard hold(detail::scratch_lock());
    for (const QString& path : detail::scratch_paths()) QDir(path).removeRecursively();
    detail::scratch_paths().clear();
}

}  // namespace velmora::bench
