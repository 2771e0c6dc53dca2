/*
 * Turns an install's version, status and printed output into one sentence for the host.
 * install_outcome_message judges by the installed version first and hands over to
 * install_failure_message only for a nonzero status that came without a reason. Failures all pass
 * through not_installed_sentence, which adds the full stop, and no state is kept between calls.
 */
#include "velmora/update/words.h"

#include "velmora/base/log.h"
#include "velmora/platform/packages/release.h"

namespace velmora::update {

QString not_installed_sentence(const QString& reason) {
    return QStringLiteral("The update wasn't installed: ") + reason + QLatin1Char('.');
}

QString updated_sentence(const QString& version) { return QStringLiteral("Velmora Host was updated to %1.").arg(version); }

QString install_failure_message(int status, const QStringList& output, bool through_pkexec) {
    // pkexec's own statuses: 126, the password dialog dismissed; 127, not authorised.
    if (through_pkexec && (status == 126 || status == 127))
        return not_installed_sentence(QStringLiteral("the password was refused"));
    // The whole output is searched for a lock message before any "E: " line is taken, since apt
    // reports a held lock as such a line too and its raw text would win.
    for (const QString& line : output)
        if (line.contains(QStringLiteral("Could not get lock")) || line.contains(QStringLiteral("Unable to acquire the dpkg")) ||
            line.contains(QStringLiteral("Unable to lock the administration directory")))
            return not_installed_sentence(QStringLiteral("another program is installing updates; try again in a few minutes"));
    QString reason;
    for (const QString& line : output)
        if (line.startsWith(QStringLiteral("E: "))) {
            reason = line.mid(3).trimmed();
            break;
        }
    // Also covers an "E: " line with nothing after it. Trailing dots go because the sentence adds
    // its own: "Broken packages..." ends as "Broken packages."
    if (reason.isEmpty() && !output.isEmpty()) reason = output.last().trimmed();
    while (reason.endsWith(QLatin1Char('.'))) reason.chop(1);
    // Reached with no output, or when only blanks or dots were left.
    if (reason.isEmpty()) reason = QStringLiteral("apt-get ended with status %1").arg(status);
    return not_installed_sentence(log::plain(reason));
}

QString install_outcome_message(const QString& offered, const QString& installed, int status, const QStringList& output,
                                bool through_pkexec, const QString& reason) {
    // Equality, not order: a higher installed version is no success either.
    if (!installed.isEmpty() && installed == platform::package_version(offered)) return updated_sentence(log::plain(offered));
    if (!reason.isEmpty()) return not_installed_sentence(log::plain(reason));
    if (status != 0) return install_failure_message(status, output, through_pkexec);
    // Status 0 and no reason, yet the version differs.
    return not_installed_sentence(installed.isEmpty()
                                      ? QStringLiteral("the system's package tool reports Velmora Host not installed")
                                      : QStringLiteral("the system's package tool reports version %1 installed, not %2")
                                            .arg(log::plain(installed), log::plain(platform::package_version(offered))));
}

}  // namespace velmora::update
