#pragma once
// The media extensions (config::MEDIA_EXTS) as one small fixed table, looked up per listed file
// without hashing or comparing texts. Built once; any thread.

#include <QString>
#include <QStringView>

namespace velmora::library {

// One media extension, with what the scan asks of it.
struct MediaExt {
    QString text;  // in lower case with its dot (".mp3"), shared by every row that has it
    bool cdg_audio = false;  // one of config::CDG_AUDIO_EXTS, the audio of a CD+G pair
    bool cdg = false;  // ".cdg"
};

// The media extension a lower-case extension (with its dot) is, or null when it is none:
// what config::MEDIA_EXTS().contains(ext) says.
const MediaExt* media_ext(QStringView lower_ext);
// The same for an extension as written, lower-cased as QString::toLower does (which can map a
// character outside ASCII into it, such as the Kelvin sign to "k").
const MediaExt* media_ext_any_case(QStringView ext);

}  // namespace velmora::library
