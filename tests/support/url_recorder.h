#pragma once
// Catches the web addresses the code under test hands to the desktop (QDesktopServices::openUrl)
// for as long as it lives, instead of opening a browser.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace velmora::test {

class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Takes over the given schemes (default http and https).
    explicit UrlRecorder(QStringList schemes = {QStringLiteral("http"), QStringLiteral("https")});
    ~UrlRecorder() override;

    const QList<QUrl>& opened() const { return _opened; }

public Q_SLOTS:
    void open(const QUrl& url);

private:
    QStringList _schemes;
    QList<QUrl> _opened;
};

}  // namespace velmora::test
