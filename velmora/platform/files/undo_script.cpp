/*
 * Builds the script that moves files back and saves it under the platform's name.
 * write_undo_script picks the text: the fixed UNDO_BAT on Windows, elsewhere undo_sh, which turns
 * each record into one put_back call with its paths passed through shell_quote. Both scripts ask
 * first, move a file only when its old place is free, and count the rest as skipped. The texts for
 * both platforms are compiled everywhere; only ON_WINDOWS decides which is written.
 */
#include "velmora/platform/files/undo_script.h"

#include "velmora/base/errors.h"
#include "velmora/platform/files/cache_files.h"
#include "velmora/base/text.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace velmora::platform {

namespace {
#ifdef Q_OS_WIN
constexpr bool ON_WINDOWS = true;
#else
constexpr bool ON_WINDOWS = false;
#endif
}  // namespace

const QByteArray& UNDO_BAT() {
    static const QByteArray text = [] {
        // The text is valid for two readers. PowerShell takes everything from <# to #> as a
        // comment and runs what follows, while the batch part stops at goto :EOF before reaching
        // it. The script's own path travels in KJ_SELF rather than in the command text, so quotes
        // or blanks in it can't break the command.
        const char* lines[] = {
            "<# : batch part",
            "@echo off",
            "setlocal",
            "title Put Files Back",
            "set \"KJ_SELF=%~f0\"",
            "powershell -NoProfile -ExecutionPolicy Bypass -Command \"iex ([IO.File]::ReadAllText($env:KJ_SELF))\"",
            "echo.",
            "pause",
            "goto :EOF",
            "#>",
            "$dir = [IO.Path]::GetDirectoryName($env:KJ_SELF)",
            "$logPath = [IO.Path]::Combine($dir, 'moved-files-log.csv')",
            "if (-not [IO.File]::Exists($logPath)) { Write-Host 'moved-files-log.csv is missing - nothing to put back.'; return }",
            "$log = @(Import-Csv -LiteralPath $logPath)",
            "$ans = Read-Host (\"Put {0:N0} files back where they were? Type Y and press Enter\" -f $log.Count)",
            "if ($ans -notmatch '^\\s*[Yy]') { Write-Host 'Cancelled.'; return }",
            "$ok = 0; $skip = 0",
            "foreach ($r in $log) {",
            "    if ([IO.File]::Exists($r.To) -and -not [IO.File]::Exists($r.From)) {",
            "        [void][IO.Directory]::CreateDirectory([IO.Path]::GetDirectoryName($r.From))",
            "        try { [IO.File]::Move($r.To, $r.From); $ok++ } catch { $skip++ }",
            "    } else { $skip++ }",
            "}",
            "Write-Host (\"Put back {0:N0} files. Skipped {1:N0} (already there, or missing).\" -f $ok, $skip)",
            "Write-Host 'Now rescan your library in Velmora Host (Library > Rescan All Folders Now).'",
        };
        QByteArray out;
        for (const char* l : lines) out += QByteArray(l) + "\r\n";
        return out;
    }();
    return text;
}

QString undo_script_name() {
    return ON_WINDOWS ? QStringLiteral("Put files back.bat") : QStringLiteral("Put files back.sh");
}

// For example, it's becomes 'it'\''s': the quote is closed, an escaped one added, and the quoting
// opened again. An empty name gives '', which still counts as an argument.
QByteArray shell_quote(const QByteArray& s) {
    QByteArray out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

QByteArray undo_sh(const QList<std::pair<QString, QString>>& records) {
    // In put_back, -L is tested beside -e because -e is false for a dangling link. The -- keeps a
    // name that starts with a dash from being read as an option, and a failed mkdir or mv counts
    // as skipped instead of ending the script.
    QByteArray out =
        "#!/bin/sh\n"
        "# Puts the files listed in moved-files-log.csv back where they were.\n"
        "ok=0; skip=0\n"
        "# put_back FROM TO FROM-FOLDER\n"
        "put_back() {\n"
        "    if [ -f \"$2\" ] && [ ! -e \"$1\" ] && [ ! -L \"$1\" ]; then\n"
        "        if mkdir -p -- \"$3\" && [ ! -e \"$1\" ] && mv -- \"$2\" \"$1\"; then ok=$((ok + 1)); else skip=$((skip + 1)); fi\n"
        "    else\n"
        "        skip=$((skip + 1))\n"
        "    fi\n"
        "}\n";
    // The question is an argument of printf, not its format, so nothing in it is taken as a
    // conversion.
    out += "printf '%s' " +
           shell_quote(("Put " + text::group_thousands(records.size()) +
                        QStringLiteral(" files back where they were? Type Y and press Enter: "))
                           .toUtf8()) +
           "\n";
    // The inner expansion yields the leading blanks and the outer one cuts them off, so "  yes" is
    // matched as "yes". End of input empties the answer, which cancels.
    out +=
        "IFS= read -r ans || ans=\n"
        "ans=${ans#\"${ans%%[![:space:]]*}\"}\n"
        "case $ans in\n"
        "    [Yy]*) ;;\n"
        "    *) echo 'Cancelled.'; exit 0 ;;\n"
        "esac\n";
    for (const auto& [from, to] : records) {
        const QByteArray f = QFile::encodeName(from);
        const qsizetype slash = f.lastIndexOf('/');
        // "/music/a.mp3" has its last slash at 6 and gives "/music"; "/a.mp3" has it at 0, where
        // left(0) would be empty, so the root is named outright.
        const QByteArray folder = slash <= 0 ? QByteArray("/") : f.left(slash);
        out += "put_back " + shell_quote(f) + ' ' + shell_quote(QFile::encodeName(to)) + ' ' + shell_quote(folder) +
               "\n";
    }
    out +=
        "echo \"Put back $ok files. Skipped $skip (already there, or missing).\"\n"
        "echo 'Now rescan your library in Velmora Host (Library > Rescan All Folders Now).'\n";
    return out;
}

void write_undo_script(const QString& folder, const QList<std::pair<QString, QString>>& records) {
    // QSaveFile writes to a temporary file, so an older script stays whole until the commit.
    QSaveFile f(QDir(folder).filePath(undo_script_name()));
    if (!f.open(QIODevice::WriteOnly))
        throw OSError(QStringLiteral("can't write %1: %2").arg(f.fileName(), f.errorString()));
    const QByteArray data = ON_WINDOWS ? UNDO_BAT() : undo_sh(records);
    f.write(data);
    // Set before the commit, so the script is already executable when it appears under its name.
    if (!ON_WINDOWS)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                         QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                         QFileDevice::ExeOther);
    // A failed write above also shows up here, as QSaveFile remembers it and won't commit.
    if (!platform::commit_save_file(f)) throw OSError(QStringLiteral("can't write %1: %2").arg(f.fileName(), f.errorString()));
}

}  // namespace velmora::platform
