#pragma once
// The sign-up sheet's address and download: the link the host pasted becomes the sheet's CSV
// address, and a Fetcher downloads it on a worker thread and hands the text back on the
// thread the Fetcher lives on.

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

namespace velmora::requests {

// Seconds between two polls of the sheet.
inline constexpr int POLL_SECONDS = 30;
// The host of the online forms and spreadsheet service; the link dialog's example address and
// the window's link test both use it.
inline constexpr const char* SHEETS_HOST = "sheets.velmoraforms.invalid";
// The largest sheet body read.
inline constexpr qint64 MAX_SHEET_BYTES = 16LL * 1024 * 1024;

// Whether a pasted link is the spreadsheet service's: an https address on SHEETS_HOST itself (or
// any address on this computer, which fetch_csv also opens) whose path starts with
// "/spreadsheets/". The host is read from the address, not looked for in its text.
bool is_sheet_link(const QString& link);

// The CSV download address of a pasted sheet link (published page, published CSV or edit
// link); empty for an empty link.
QString csv_url(const QString& link);

// Downloads the sheet's text. Only https addresses, or http to this computer, are opened; a
// web page instead of CSV, a body over MAX_SHEET_BYTES and every network failure throw.
QString fetch_csv(const QString& url, double timeout = 20.0);

// One download at a time on a worker thread "sheet-fetch"; each start ends in one done.
class Fetcher : public QObject {
    Q_OBJECT
public:
    explicit Fetcher(QObject* parent = nullptr);
    ~Fetcher() override;

    bool busy() const { return _busy->load(); }
    // Starts downloading `url` unless a download runs or the address is empty; returns at once.
    void start(const QString& url);

Q_SIGNALS:
    // The text (empty on failure), the error message (empty on success) and the address fetched.
    void done(const QString& text, const QString& err, const QString& url);

private:
    struct Owner;
    std::shared_ptr<std::atomic<bool>> _busy;
    std::shared_ptr<Owner> _owner;
};

}  // namespace velmora::requests
