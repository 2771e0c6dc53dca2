// The music window's style sheet and its arrow pictures, written into a private temporary folder
// that the test sets up (and, as root, spoils) itself.

#include "velmora/base/errors.h"
#include "velmora/ui/bgm_window/palette.h"
#include "velmora/ui/bgm_window/style.h"
#include "tests/support/profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include <sys/stat.h>
#include <unistd.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::ui::bgm_window;

namespace {

// Points the temporary folder at a fresh folder for one test.
class TempFolder {
public:
    // The old TMPDIR is read first and the fresh folder is made while that value still stands;
    // only then does the variable point to the new folder.
    TempFolder() : _old(qgetenv("TMPDIR")), path(test::make_temp_dir(QStringLiteral("bgmtmp"))) {
        qputenv("TMPDIR", QFile::encodeName(path));
    }
    // An unset and an empty TMPDIR both read back as empty, so both end up unset. The folder
    // itself is left on disk.
    ~TempFolder() {
        if (_old.isEmpty()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", _old);
    }

private:
    // Declared ahead of path because members are initialised in declaration order.
    QByteArray _old;

public:
    const QString path;
};

// Gives the whole text expected in a picture file. The tests compare it for equality, so attribute
// order, spacing and the lack of a final newline all count.
QString arrow(const char* points, const char* fill) {
    return QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><polygon points="%1" fill="%2"/></svg>)")
        .arg(QLatin1String(points), QLatin1String(fill));
}

// The palette is shared by the whole process, so it is reset on both sides of each test; colours
// set in one test would otherwise show up in the next one's sheet.
class StyleTest : public ::testing::Test {
protected:
    void SetUp() override { reset_palette(); }
    void TearDown() override { reset_palette(); }
};

}  // namespace

TEST_F(StyleTest, RulesInOrderWithTheCurrentColours) {
    const QString sheet = qss();
    ASSERT_TRUE(sheet.startsWith('\n'));
    QStringList selectors;
    // Drops the leading newline and any empty last part, so lines[i] is the i-th rule counted from
    // 0.
    const QStringList lines = sheet.mid(1).split('\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        ASSERT_TRUE(line.endsWith(QStringLiteral("; }"))) << line.toStdString();
        // Takes what stands before the first " { ", which works because each rule sits on one
        // line: "QLabel#cap { ..." gives "QLabel#cap".
        selectors << line.section(QStringLiteral(" { "), 0, 0);
    }
    // Order is part of the contract: between rules of equal weight Qt lets the later one win. A
    // pressed button is usually hovered too, so :pressed has to follow :hover to be seen.
    EXPECT_EQ(selectors, (QStringList{"QDialog, QWidget#root", "QLabel", "QFrame#panel", "QLabel#cap", "QLabel#title",
                                      "QLabel#artist", "QLabel#time", "QPushButton", "QPushButton:hover",
                                      "QPushButton:pressed", "QPushButton#big", R"(QPushButton#big[on="true"])",
                                      "QLineEdit, QDoubleSpinBox", "QDoubleSpinBox",
                                      "QDoubleSpinBox::up-button, QDoubleSpinBox::down-button",
                                      "QDoubleSpinBox::up-button", "QDoubleSpinBox::down-button",
                                      "QDoubleSpinBox::up-arrow", "QDoubleSpinBox::down-arrow",
                                      "QTreeView, QTableWidget, QListWidget", "QHeaderView::section", "QCheckBox",
                                      "QProgressBar", "QProgressBar::chunk", "QSlider::groove:vertical",
                                      "QSlider::handle:vertical", "QSplitter::handle"}));
    EXPECT_EQ(lines[0], QStringLiteral("QDialog, QWidget#root { background: #16181c; color: #d8dbe0; }"));
    EXPECT_EQ(lines[11], QStringLiteral(R"(QPushButton#big[on="true"] { background: #f0a020; color: #111111; border-color: #f0a020; })"));
    // qss() leaves the two placeholders in place; qss_with() is what fills them or takes them out.
    EXPECT_EQ(lines[17], QStringLiteral("QDoubleSpinBox::up-arrow { width: 8px; height: 8px; image: url(__UP__); }"));
    EXPECT_EQ(sheet.count(QStringLiteral("__UP__")), 1);
    EXPECT_EQ(sheet.count(QStringLiteral("__DOWN__")), 1);

    // A partial theme is enough: text is not given and stays #d8dbe0. No key is given for the
    // alternate row colour either, yet it comes out two below the new background in each channel,
    // #eef0f4 against #eceef2.
    set_palette(json::Json{{"window_bg", "#eef0f4"}, {"selection", "#aabbcc"}});
    const QString light = qss();
    EXPECT_TRUE(light.contains(QStringLiteral("QDialog, QWidget#root { background: #eef0f4; color: #d8dbe0; }")));
    EXPECT_TRUE(light.contains(QStringLiteral("alternate-background-color: #eceef2; selection-background-color: #aabbcc;")));
    EXPECT_FALSE(light.contains(QStringLiteral("#16181c")));
}

TEST_F(StyleTest, ArrowPlaceholdersFilledOrLeftOut) {
    const QString with = qss_with(ArrowFiles{"/t/velmora_bgm_ui/up.svg", "/t/velmora_bgm_ui/down.svg"});
    EXPECT_FALSE(with.contains(QStringLiteral("__UP__")) || with.contains(QStringLiteral("__DOWN__")));
    EXPECT_TRUE(with.contains(QStringLiteral("image: url(/t/velmora_bgm_ui/up.svg);")));
    EXPECT_TRUE(with.contains(QStringLiteral("image: url(/t/velmora_bgm_ui/down.svg);")));
    // With no pictures the whole image declaration has to go, not just the placeholder, or the
    // sheet would still name a picture that does not exist. The size declarations stay.
    const QString without = qss_with(std::nullopt);
    EXPECT_FALSE(without.contains(QStringLiteral("__UP__")) || without.contains(QStringLiteral("__DOWN__")));
    EXPECT_FALSE(without.contains(QStringLiteral("image:")));
    EXPECT_TRUE(without.contains(QStringLiteral("QDoubleSpinBox::up-arrow { width: 8px; height: 8px; }")));
}

TEST_F(StyleTest, ArrowFilesAreWrittenOnceIntoAPrivateFolder) {
    TempFolder tmp;
    const QString dir = tmp.path + QStringLiteral("/velmora_bgm_ui");
    ASSERT_TRUE(QDir().mkpath(dir));
    ::chmod(QFile::encodeName(dir).constData(), 0755);  // ours, but open to others: closed again
    // Only up.svg exists beforehand, so one call shows both paths: a file that is there keeps its
    // content, and the missing down.svg is written with the current text colour as its fill.
    test::write_file(dir + QStringLiteral("/up.svg"), "kept as it is");
    set_palette(json::Json{{"text", "#fafafa"}});
    const ArrowFiles got = _arrow_files();
    EXPECT_EQ(got.first, dir + QStringLiteral("/up.svg"));
    EXPECT_EQ(got.second, dir + QStringLiteral("/down.svg"));
    // A backslash starts an escape in a style sheet, so the paths put into url(...) must use
    // forward slashes.
    EXPECT_FALSE(got.first.contains('\\') || got.second.contains('\\'));
    EXPECT_EQ(test::read_text(got.first), QStringLiteral("kept as it is"));
    EXPECT_EQ(test::read_text(got.second), arrow("1,3 5,8 9,3", "#fafafa"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &st), 0);
    // The mask 07777 keeps the set-id and sticky bits as well as the permissions, so the mode must
    // be exactly 0700 and the 0755 set above has to be narrowed.
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // A second window later, in another colour: both files stay as first written.
    set_palette(json::Json{{"text", "#000000"}});
    // The pictures keep the colour of the first call: with text now #000000, down.svg still holds
    // #fafafa, because an existing file is not written again.
    EXPECT_EQ(_arrow_files(), got);
    EXPECT_EQ(test::read_text(got.second), arrow("1,3 5,8 9,3", "#fafafa"));
}

// With nothing prepared, the call has to create the folder, already closed to others, and write
// both pictures in the default text colour.
TEST_F(StyleTest, ArrowFilesOnAFreshMachine) {
    TempFolder tmp;
    const ArrowFiles got = _arrow_files();
    EXPECT_EQ(test::read_text(got.first), arrow("1,7 5,2 9,7", "#d8dbe0"));
    EXPECT_EQ(test::read_text(got.second), arrow("1,3 5,8 9,3", "#d8dbe0"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(tmp.path + QStringLiteral("/velmora_bgm_ui")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// Each case occupies the name velmora_bgm_ui with something that must not be used, then checks
// that the call leaves it alone and puts both pictures in a folder whose name starts with
// "velmora_bgm_ui-".
TEST_F(StyleTest, AFolderThatIsNotOursIsNeverWrittenThrough) {
    struct Case {
        const char* name;
        bool needs_root;
        // Returns void because the ASSERT_ macros inside the lambdas leave by a plain return.
        std::function<void(const QString& tmp, const QString& elsewhere)> spoil;
    };
    const Case cases[] = {
        {"a link to another folder", false,
         [](const QString& tmp, const QString& elsewhere) {
             ASSERT_TRUE(QFile::link(elsewhere, tmp + QStringLiteral("/velmora_bgm_ui")));
         }},
        {"a dangling link", false,
         [](const QString& tmp, const QString& elsewhere) {
             // An existence check follows links and would report this name as free, although no
             // folder can be made there.
             ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/none"), tmp + QStringLiteral("/velmora_bgm_ui")));
         }},
        {"a plain file", false,
         [](const QString& tmp, const QString&) { test::write_file(tmp + QStringLiteral("/velmora_bgm_ui"), "x"); }},
        {"a folder of another user", true,
         [](const QString& tmp, const QString&) {
             const QByteArray d = QFile::encodeName(tmp + QStringLiteral("/velmora_bgm_ui"));
             ASSERT_EQ(::mkdir(d.constData(), 0777), 0);
             // Giving a folder away to another user takes root, hence needs_root for this case.
             ASSERT_EQ(::chown(d.constData(), 65534, 65534), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Skips this one case and goes on; GTEST_SKIP would leave the test and mark all of it as
        // skipped.
        if (c.needs_root && ::geteuid() != 0) {
            std::cout << "skipped without root: " << c.name << "\n";
            continue;
        }
        // Made anew in each round, so a case never meets the folder that an earlier one spoiled.
        TempFolder tmp;
        const QString elsewhere = test::make_temp_dir(QStringLiteral("elsewhere"));
        c.spoil(tmp.path, elsewhere);
        const ArrowFiles got = _arrow_files();
        EXPECT_TRUE(QDir(elsewhere).isEmpty());
        // For the plain file and the dangling link there is no folder to list, and QDir counts
        // that as empty; the check has weight for the folder of another user.
        EXPECT_TRUE(QDir(tmp.path + QStringLiteral("/velmora_bgm_ui")).isEmpty());
        // The pictures went into a folder of this run instead.
        EXPECT_TRUE(got.first.startsWith(tmp.path + QStringLiteral("/velmora_bgm_ui-"))) << got.first.toStdString();
        EXPECT_EQ(test::read_text(got.first), arrow("1,7 5,2 9,7", "#d8dbe0"));
        EXPECT_EQ(QFileInfo(got.second).absolutePath(), QFileInfo(got.first).absolutePath());
    }
}

TEST_F(StyleTest, ArrowFilesThatCannotBeWrittenAreReported) {
    TempFolder tmp;
    test::write_file(tmp.path + QStringLiteral("/file"), "x");
    const QByteArray old = qgetenv("TMPDIR");
    // A path below a plain file cannot be created by anyone, root included, so the failure does
    // not depend on who runs the test.
    qputenv("TMPDIR", QFile::encodeName(tmp.path + QStringLiteral("/file/below")));
    // EXPECT_ rather than ASSERT_, so the line that puts TMPDIR back runs even when the check
    // fails.
    EXPECT_THROW(_arrow_files(), OSError);
    qputenv("TMPDIR", old);
}
}  // namespace VELMORA_UNITY_ID
