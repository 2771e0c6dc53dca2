#pragma once
// What the host is told of an update's install, in the sentences the offer's boxes, the status
// line and update.log show: the update installed, or why it was not (the password refused,
// another program installing, apt's own reason, the version dpkg reports). The steps below them
// (package_check.h, installer.h) give the reasons as phrases; these make the host's sentences.

#include <QString>
#include <QStringList>

namespace velmora::update {

// "The update wasn't installed: <reason>." — what the host is told, and the log says.
QString not_installed_sentence(const QString& reason);

// "Velmora Host was updated to <version>."
QString updated_sentence(const QString& version);

// Why an install that ended with `status` and printed `output` did not happen, as the host is
// told it: the password refused (pkexec's 126 or 127, when it ran), another program installing
// updates (dpkg's lock), else apt's own first error line, else its last line.
QString install_failure_message(int status, const QStringList& output, bool through_pkexec);

// What the host is told after the root step, from what dpkg-query says is installed now
// (`installed`, empty for nothing): updated_sentence when it is the offered version, whatever the
// steps said; else the root step's own reason (`reason`), else apt's (install_failure_message),
// else that the package tool reports another version.
QString install_outcome_message(const QString& offered, const QString& installed, int status, const QStringList& output,
                                bool through_pkexec, const QString& reason);

}  // namespace velmora::update
