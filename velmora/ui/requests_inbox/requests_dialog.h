#pragma once
// The Requests Inbox: a non-modal window beside the host window in which the host works
// through the waiting sign-up and phone requests one at a time. The host window makes it once
// and keeps it; closing only hides it.
//
// One class, implemented by concern:
//   dialog_build.cpp        construction, showing, the make button
//   dialog_list.cpp         the request list and the status line (refresh)
//   dialog_matches.cpp      the matching worker, its answers, searching again after library changes
//   dialog_names.cpp        sign-up names and duets
//   dialog_tools.cpp        the selected request
//   dialog_panel.cpp        the panel under the list for the selected request
//   dialog_same_singer.cpp  the question before a second singer is made for one person
//   dialog_add.cpp          adding a request to the show, unmatching a phone
//   dialog_close.cpp        search, wanted, make and dismiss
// Texts and colours are pure functions in inbox_texts.h.
//
// Lives on the GUI thread; the library searches run on its matching worker's thread
// ("RequestMatch") and come back through queued signals.

#include "velmora/requests/match_worker.h"
#include "velmora/requests/names.h"
#include "velmora/requests/tables.h"
#include "velmora/ui/host_services.h"
#include "velmora/ui/requests_inbox/inbox_texts.h"
#include "velmora/ui/requests_inbox/requests_host.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QTableWidget;
class QTimer;

namespace SQLite {
class Database;
}

namespace velmora::ui::requests_inbox {

class RequestsDialog : public QDialog {
    Q_OBJECT
public:
    // The titles of the request table's columns.
    static const QStringList COLS;
    // The first four columns' start widths at the default text size; they grow with the text.
    static constexpr int COL_WIDTHS[4] = {70, 130, 330, 330};

    // Opened over the host, which stays for the window's whole life.
    explicit RequestsDialog(RequestsHost* host);
    ~RequestsDialog() override;
    RequestsDialog(const RequestsDialog&) = delete;
    RequestsDialog& operator=(const RequestsDialog&) = delete;

private:
    // ---- construction and showing (dialog_build.cpp) ----
    // The make button shows exactly when the Song Maker is available.
    void _sync_make_button();

public:
    // ---- the list (dialog_list.cpp) ----
    // Rebuilds the table and the status line from the waiting requests, hands every request not
    // yet searched to the worker, keeps the selection by request id and redraws the panel.
    void refresh();
    // As refresh, for every refresh the window makes by itself (its opening, a host's change,
    // a new sheet read, a library change): the singer of each request is worked out, and then
    // the list drawn, STEP_ROWS requests per turn of the event loop, so a large inbox never
    // holds the window. An inbox of at most STEP_ROWS requests is drawn at once. A refresh
    // meanwhile overtakes it.
    void refresh_in_steps();
    static constexpr qsizetype STEP_ROWS = 250;
private:
    // Under which singer a request is offered, and the duet's answer.
    struct RowWho {
        QString who;
        std::optional<DuetAnswer> duet;
    };
    RowWho _who(const requests::RequestRow& r, const QStringList& tonight);
    // Redraws the list and the status line from the rows and their singers; keeps the selection.
    void _show_rows(const QList<requests::RequestRow>& rows, const QList<RowWho>& whos);
    // The three parts of _show_rows, so that a long list is drawn a few rows per turn: the list
    // made `count` rows long (the selected request, to keep), rows [from, to) drawn, and the
    // status line and the selection.
    std::optional<qint64> _begin_rows(qsizetype count);
    void _fill_rows(const QList<requests::RequestRow>& rows, const QList<RowWho>& whos, qsizetype from, qsizetype to);
    void _end_rows(const QList<requests::RequestRow>& rows, const std::optional<qint64>& keep);
    struct Lookups;
    struct StepJob {
        QList<requests::RequestRow> rows;
        QStringList tonight;
        QList<RowWho> whos;
        std::unique_ptr<Lookups> lookups;
        // Once every singer is known: the rows drawn so far and the selection to keep.
        qsizetype drawn = -1;
        std::optional<qint64> keep;
    };
    void _refresh_step(int gen, const std::shared_ptr<StepJob>& job);
    // Counts the refreshes, so that one in steps overtaken by a later one stops.
    int _refresh_gen = 0;
    // Runs one change the host asked for. When it fails (the show database stayed busy past the
    // wait, or any other error), the error is logged and the status line says so until the next
    // change goes through; the list shows the database as it is now.
    void _change(const std::function<void()>& fn);

    // ---- matches (dialog_matches.cpp) ----
    // Makes a new matching worker; requests waiting for the old one are handed over again by
    // the next refresh.
    void _start_matcher();
public:
    // One answer of the worker (main thread): only that request's row and, when it is the
    // selected one, the panel follow.
    void got_match(qint64 rid, const QList<requests::Match>& m);
    // After library changes: the requests that found nothing are searched again (by the next
    // opening when the window is hidden).
    void library_changed();

    // ---- sign-up names and duets (dialog_names.cpp) ----
    // The name to suggest for a typed sign-up name: the saved singer it was tied to, else the
    // closest of tonight's names, else as typed.
    QString signup_name(const QString& typed, const QStringList& tonight_names);
    // For a sign-up by two to four different people: on whose turn the song goes, and why.
    std::optional<DuetAnswer> duet_pick(const QString& typed);

    // ---- the selected request (dialog_tools.cpp) ----
    std::optional<qint64> current_id() const;
    // Selects the row of that request, else the first row.
    void select_id(std::optional<qint64> rid);
    // The selected request as stored now; none when nothing is selected or it is gone.
    std::optional<requests::RequestRow> selected_row() const;

private:
    // ---- the panel of the selected request (dialog_panel.cpp) ----
    void _on_select();
    // A click on a name of the duet line: that name into the singer box.
    void _duet_link(const QString& target);

public:
    // ---- the same-singer question (dialog_same_singer.cpp) ----
    // The name to handle the request under, or none when the host cancelled.
    std::optional<QString> confirm_singer(const QString& name);

    // ---- adding and unmatching (dialog_add.cpp) ----
    void add_selected();
    void unlink_selected();

    // ---- search, wanted, make and dismiss (dialog_close.cpp) ----
    void search_selected();
    void wanted_selected();
    void make_selected();
    void close_selected(const QString& status);
    void dismiss_all();
    // How the make-a-song dialog opens over the host window (the Song Maker's open_make_dialog,
    // set by whoever opens the inbox; none: Make It does nothing more than log the song).
    std::function<void(QWidget*, const QString&, const QString&, const QString&)> make_dialog;

    RequestsHost* win = nullptr;
    // What the window uses of its host, taken when it is made.
    HostServices host;
    SQLite::Database& con;

    QLabel* lbl = nullptr;
    QTableWidget* table = nullptr;
    QLineEdit* ed_name = nullptr;
    QLabel* lbl_phone = nullptr;
    QCheckBox* chk_link = nullptr;
    QPushButton* btn_unlink = nullptr;
    QComboBox* cb_song = nullptr;
    QLabel* lbl_duet = nullptr;
    QPushButton* btn_add = nullptr;
    QPushButton* btn_make = nullptr;

    // Finished searches by request id (an empty list: nothing found).
    std::map<qint64, QList<requests::Match>> _matches;
    // Requests handed to the worker and not yet answered.
    QSet<qint64> _looking;
    // Requests searched again after a library change.
    QSet<qint64> _retry;
    std::unique_ptr<requests::MatchWorker> _matcher;
    QTimer* _recheck = nullptr;

private:
    // The row of each listed request, as the last refresh made them.
    QHash<qint64, int> _row_of;
    // A refresh was held off while the window was hidden: the next showing makes it.
    bool _stale = false;
    // Redraws the match cell of one listed request.
    void _show_match(qint64 rid);

    // The request for which the link box was last reset.
    std::optional<qint64> _chk_for;
    // The request whose singer name the panel last suggested, and that name: a name the host
    // typed over it stays while the same request is shown again.
    std::optional<qint64> _name_for;
    QString _name_given;
    // The names the duet line links to, by the index its links carry.
    QStringList _duet_names;
    // Why the host's last change failed (plain text), shown in the status line; "" when it didn't.
    QString _failure;

protected:
    void showEvent(QShowEvent* e) override;

private:
    // Window size at the default text size; it grows with the text, bounded to the screen.
    static constexpr int START_W = 1080, START_H = 520, SCREEN_MARGIN = 60;
    // The first four columns as wide as the text size and what Time and Singer show, fitted to
    // the table's width; done when the window shows at a text size it was not yet fitted to.
    void _fit_columns();
    double _fitted_pt = 0.0;

    // The singer look-ups of one refresh, kept for that call only: tonight's rotation and
    // names, and the saved singers by name (exact, then by full case folding, as singer_id_for
    // finds them). Null outside refresh, where every call reads the database afresh.
    struct Lookups {
        std::optional<QList<qint64>> rotation;
        std::optional<QStringList> tonight;
        std::optional<QHash<QString, qint64>> by_fold;
        QHash<QString, std::optional<qint64>> ids;
        // Tonight's names prepared for the closest-name look-up, and the names they were made of.
        std::optional<requests::ClosestSinger> closest;
        QStringList closest_of;
        // Every alias of a saved singer by its ASCII-lowercased text (the alias column's collation).
        std::optional<QHash<QString, qint64>> aliases;
        QHash<qint64, QString> names;
    };
    std::unique_ptr<Lookups> _lookups;
    QStringList _tonight_names();
    QList<qint64> _rotation();
    std::optional<qint64> _singer_id(const QString& name);
    // A request closed with `status`: stored, then the Requests button and the list follow.
    void _closed(qint64 rid, const QString& status);
    // The request's song logged in Songs We Didn't Have and the request closed with `status`, as
    // one change; then as _closed. Returns what add_wanted returned.
    int _logged_wanted(const requests::RequestRow& r, const QString& artist, const QString& title, const QString& who,
                       const QString& status);

    // Workers replaced after they died; kept until the window goes, so that replacing one never
    // waits for a search it may still be finishing.
    std::vector<std::unique_ptr<requests::MatchWorker>> _retired;
};

// Column widths that fit `room` pixels together: `wanted` as it is when it fits; otherwise the
// song columns (2 and 3) give way first, then Singer, then Time, none below its `least`.
QList<int> fit_column_widths(QList<int> wanted, const QList<int>& least, int room);

}  // namespace velmora::ui::requests_inbox
