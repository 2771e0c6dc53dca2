#pragma once
// The C library's locale set from the environment the way the application object sets it
// (LC_ALL in the environment, then setlocale(LC_ALL, "")), for the life of the object. A locale
// the system does not have is made with localedef into a folder of this test process (LOCPATH).

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora::test {

class HostLocale {
public:
    // `name` as LC_ALL takes it: "de_DE.UTF-8".
    explicit HostLocale(const QString& name);
    ~HostLocale();
    HostLocale(const HostLocale&) = delete;
    HostLocale& operator=(const HostLocale&) = delete;

    // Whether the locale is in force; when not, why (a line for GTEST_SKIP).
    bool ok() const { return _why.isEmpty(); }
    const QString& why() const { return _why; }

private:
    QString _why;
    std::optional<QByteArray> _lc_all, _locpath;  // as they were
};

// The folder LOCPATH names for a program started under `name` ("" when the system has the
// locale); the locale is made there first when it must be. Nothing when it cannot be made.
std::optional<QString> locale_path_for(const QString& name);

}  // namespace velmora::test
