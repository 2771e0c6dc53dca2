#include "velmora/root_install/root_install.h"

#include "tests/support/deb_package.h"
#include "tests/support/profile.h"
#include "tests/support/signing_key.h"
#include "velmora/base/json.h"
#include "velmora/base/version.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
namespace ri = velmora::root_install;

namespace {

QString next_version() {
    QStringList parts = QString::fromLatin1(APP_VERSION).split(QLatin1Char('.'));
    parts.last() = QString::number(parts.last().toInt() + 1);
    return parts.join(QLatin1Char('.'));
}

QByteArray sha256(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}

void make_executable(const QString& path) { QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }

bool have_tools() {
    for (const std::string& p : {ri::SYSTEM_TOOLS().gpgv, ri::SYSTEM_TOOLS().dpkg_deb, ri::SYSTEM_TOOLS().dpkg})
        if (!QFileInfo(QString::fromStdString(p)).isExecutable()) return false;
    return QFileInfo(QStringLiteral("/usr/bin/gpg")).isExecutable();
}

}  // namespace

// The root step with the real gpgv, dpkg-deb and dpkg, and stand-ins for apt-get (it records the
// file it got and its SHA-256, and "installs" its version) and dpkg-query (which tells that
// version): only the program's own package, signed with the maker's key and at the offered
// version, reaches apt-get, and then as root's own copy, which is gone afterwards; every other
// file is refused in one phrase, with nothing installed.
TEST(RootInstall, OnlyRootsOwnCopyOfTheMakersSignedPackageIsInstalled) {
    if (!have_tools()) GTEST_SKIP() << "gpg, gpgv or dpkg is not here (scripts/install-deps installs them)";
    const test::SigningKey maker(QStringLiteral("Test Maker <maker@velmora.example>"));
    const test::SigningKey stranger(QStringLiteral("Someone Else <else@velmora.example>"));
    ASSERT_TRUE(maker.ok() && stranger.ok());
    const QString work = test::make_temp_dir(QStringLiteral("root-step"));
    const QString state = work + "/installed", record = work + "/apt-got";
    const QString tools_dir = work + "/tools";
    // apt-get: "installs" the package it is given (its version becomes the installed one).
    make_executable(test::write_file(
        tools_dir + "/apt-get",
        "#!/bin/sh\nf=\"$4\"\necho \"$* $(sha256sum < \"$f\" | cut -d' ' -f1) LC_ALL=$LC_ALL\" >> '" + record.toUtf8() +
            "'\n/usr/bin/dpkg-deb --field \"$f\" Version > '" + state.toUtf8() + "'\necho 'Setting up velmora-host'\n"));
    make_executable(test::write_file(tools_dir + "/dpkg-query",
                                     "#!/bin/sh\n[ -s '" + state.toUtf8() + "' ] || exit 1\necho \"installed $(cat '" +
                                         state.toUtf8() + "')\"\n"));
    ri::Config config{ri::SYSTEM_TOOLS(), maker.keyring().toStdString(), (work + "/root-only").toStdString(), ::geteuid()};
    config.tools.apt_get = (tools_dir + "/apt-get").toStdString();
    config.tools.dpkg_query = (tools_dir + "/dpkg-query").toStdString();

    const QString next = next_version(), here = test::native_architecture();
    const QString downloads = work + "/downloads";
    const QString good = test::make_deb(downloads + "/good.deb", ri::PACKAGE, next, here);
    const QString other = test::make_deb(downloads + "/other.deb", "some-other-package", next, here);
    const QString forged = test::make_deb(downloads + "/forged.deb", ri::PACKAGE, next, here, "the attacker's");
    ASSERT_FALSE(good.isEmpty() || other.isEmpty() || forged.isEmpty());
    ASSERT_FALSE(maker.sign(good, good + ".sig").isEmpty());
    ASSERT_FALSE(maker.sign(other, other + ".sig").isEmpty());
    ASSERT_FALSE(stranger.sign(forged, forged + ".stranger.sig").isEmpty());
    // A link to the good package, and a named pipe where a package should be.
    ASSERT_TRUE(QFile::link(good, downloads + "/link.deb"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(downloads + "/pipe.deb").constData(), 0600), 0);

    struct Case {
        QString name, package, signature, offered, reason;
    };
    const QString not_signed = "the downloaded package is not signed with its maker's key";
    const Case cases[] = {
        {"no signature", good, downloads + "/none.sig", next, "the downloaded package carries no signature of its maker"},
        {"another key's", forged, forged + ".stranger.sig", next, not_signed},
        {"the maker's signature of another file", forged, good + ".sig", next, not_signed},
        {"a signature that is a pipe", good, downloads + "/pipe.deb", next, "the downloaded package carries no signature of its maker"},
        {"a link", downloads + "/link.deb", good + ".sig", next,
         "the downloaded package could not be copied: it could not be opened (Too many levels of symbolic links)"},
        {"a pipe", downloads + "/pipe.deb", good + ".sig", next,
         "the downloaded package could not be copied: it is not a regular file"},
        {"a relative path", "downloads/good.deb", good + ".sig", next,
         "the downloaded package could not be copied: not an absolute path"},
        {"another program's, signed", other, other + ".sig", next,
         "the downloaded file is the package of another program (some-other-package)"},
        {"not the offered version", good, good + ".sig", next + ".1",
         QStringLiteral("the downloaded package is version %1, not the offered %1.1").arg(next)},
        {"good", good, good + ".sig", next, ""},
        {"the installed version again", good, good + ".sig", next,
         QStringLiteral("the downloaded package is version %1, not newer than the installed %1").arg(next)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QFile::remove(record);
        const ri::Outcome o = ri::install(c.package.toStdString(), c.signature.toStdString(), c.offered.toStdString(), config);
        EXPECT_EQ(QString::fromStdString(o.reason), c.reason);
        const QString got = test::read_text(record);
        if (c.reason.isEmpty()) {
            EXPECT_EQ(o.status, 0);
            EXPECT_EQ(QString::fromStdString(o.installed), next);
            // apt-get got root's copy, byte for byte the signed package, never the download.
            const QStringList words = got.trimmed().split(' ');
            ASSERT_EQ(words.size(), 6) << got.toStdString();
            EXPECT_EQ(words.mid(0, 3), (QStringList{"install", "--yes", "--no-remove"}));
            EXPECT_TRUE(words[3].startsWith(QString::fromStdString(config.work_dir) + "/update.")) << got.toStdString();
            EXPECT_EQ(words[4].toUtf8(), sha256(good));
            EXPECT_EQ(words[5], "LC_ALL=C.UTF-8");
        } else {
            EXPECT_EQ(o.status, ri::REFUSED);
            EXPECT_EQ(got, QString()) << "a refused package reached apt-get";
        }
        // No copy is left in root's folder, only its lock.
        EXPECT_EQ(QDir(QString::fromStdString(config.work_dir)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{"lock"});
    }
    // The last line of the output, for the account's helper.
    const json::Json line = json::loads(
        QByteArray::fromStdString(ri::result_line({3, next.toStdString(), "a \"quoted\" reason"}).substr(std::string(ri::RESULT_PREFIX).size())));
    EXPECT_EQ(line["status"], 3);
    EXPECT_EQ(line["installed"], next.toStdString());
    EXPECT_EQ(line["reason"], "a \"quoted\" reason");

    // A keyring or a folder others may write is not the system's own: nothing is installed.
    QFile::remove(state);
    ASSERT_EQ(::chmod(QFile::encodeName(maker.keyring()).constData(), 0666), 0);
    EXPECT_EQ(ri::install(good.toStdString(), (good + ".sig").toStdString(), next.toStdString(), config).reason,
              "the maker's key that the package installed is missing or could be changed by others");
    ASSERT_EQ(::chmod(QFile::encodeName(maker.keyring()).constData(), 0644), 0);
    ASSERT_EQ(::chmod(config.work_dir.c_str(), 0777), 0);
    EXPECT_EQ(ri::install(good.toStdString(), (good + ".sig").toStdString(), next.toStdString(), config).reason,
              "the folder for the update's copy is not the system's own");
    EXPECT_EQ(test::read_text(record), QString());
}

}  // namespace VELMORA_UNITY_ID
