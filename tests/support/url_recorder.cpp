#include "tests/support/url_recorder.h"

#include <QDesktopServices>

namespace velmora::test {

UrlRecorder::UrlRecorder(QStringList schemes) : _schemes(std::move(schemes)) {
    for (const QString& s : _schemes) QDesktopServices::setUrlHandler(s, this, "open");
}

UrlRecorder::~UrlRecorder() {
    for (const QString& s : _schemes) QDesktopServices::unsetUrlHandler(s);
}

void UrlRecorder::open(const QUrl& url) { _opened.push_back(url); }

}  // namespace velmora::test
