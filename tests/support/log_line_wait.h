#pragma once
// Waiting for a log line: counts the records with one exact text from the moment it is made
// (the program's own sink, so no file is read), and waits until the count is reached. A record
// may be logged on any thread; the count is safe to read from the test's.

#include <QString>

#include <atomic>

namespace velmora::test {

class LogLineWait {
public:
    explicit LogLineWait(QString text);
    ~LogLineWait();
    LogLineWait(const LogLineWait&) = delete;
    LogLineWait& operator=(const LogLineWait&) = delete;

    // How often the line was logged so far.
    int count() const { return _count.load(); }
    // True once the line was logged exactly `n` times before `ms` ran out.
    bool wait_for(int n = 1, int ms = 30000) const;

private:
    const QString _text;
    std::atomic<int> _count{0};
    int _sink = 0;
};

}  // namespace velmora::test
