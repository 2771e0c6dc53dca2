#pragma once
// A stand-in "xdg-open" first on PATH for as long as it lives: it writes each argument it is
// started with as one line of a record file and opens nothing. PATH comes back on destruction.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velmora::test {

class FakeOpener {
public:
    FakeOpener();
    ~FakeOpener();
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    // The arguments of the next run, once its record is complete (waits up to `timeout_ms`, since
    // the opener is started without waiting); empty when it never ran. Each call takes one run.
    QStringList next_run(int timeout_ms = 10000);

private:
    QString _bin;
    QString _record;
    QByteArray _old_path;
};

}  // namespace velmora::test
