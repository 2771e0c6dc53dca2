#pragma once
// Handing a worker thread's result to the engine on the main thread. The worker posts a queued
// call through the mailbox; once the program is closing, or the engine is gone, nothing is posted.

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>

namespace velmora::bgm {

class Mailbox {
public:
    explicit Mailbox(QObject* receiver) : _receiver{receiver} {}
    // Posts f to run on the receiver's thread; false (and nothing posted) when CLOSING is set or
    // the receiver has gone.
    bool post(std::function<void()> f);
    // Runs f on the calling thread while the receiver lives (it can't go away meanwhile); false
    // when it has gone. f must not post.
    bool visit(const std::function<void()>& f);
    // The receiver is going away: later posts are dropped.
    void close();

private:
    std::mutex _mutex;
    QObject* _receiver;
};

using MailboxPtr = std::shared_ptr<Mailbox>;

}  // namespace velmora::bgm
