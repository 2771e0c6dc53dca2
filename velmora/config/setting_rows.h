#pragma once
// Every setting of the program, one row each: its key, its kind, its default and its range or
// values (config/setting.h). This is the one place a setting's default is written. The program
// reads and writes a setting by its row, `settings.get(setting::LongSongSeconds)`, so a setting
// misspelled or removed here stops the compile wherever it is used.
//
// A new setting is a row here, its entry in one of the two tables at the end, and, when the host
// edits it, its place on a page of the Settings dialog (the page makes its control from the row).

#include "velmora/config/setting.h"

#include <array>
#include <string_view>

namespace velmora::config {

// The name of the first colour preset, the default look (config/defaults.h lists the presets).
inline constexpr const char* FIRST_PRESET = "Velmora (dark + gold)";

// ---- the values the choice and text settings offer, with the words the Settings dialog shows ----

// The file-name patterns of the song-file parser; any list of field names such as
// "Artist - DiscID - Title" is read too.
inline constexpr SettingChoice FILE_NAME_PATTERNS[] = {
    {"auto"},           {"DiscID - Artist - Title"}, {"DiscID - Title - Artist"}, {"Artist - Title"},
    {"Title - Artist"}, {"Artist - Title - DiscID"}, {"Title only"},
};
inline constexpr SettingChoice CATEGORY_SOURCES[] = {{"folder"}, {"tag"}};
inline constexpr SettingChoice QR_SIDES[] = {{"right", "Right of the singer list"},
                                             {"left", "Left of the singer list"}};
inline constexpr SettingChoice VIDEO_FITS[] = {{"fill", "Fill the screen (trim the edges)"},
                                               {"fit", "Fit (whole picture, plain colour around it)"},
                                               {"stretch", "Stretch to the screen"}};
// The player's hardware decoding modes the dialog offers; the player is handed any other mode
// stored, which the dialog shows as the first.
inline constexpr SettingChoice HWDEC_MODES[] = {{"auto-safe"}, {"no"},      {"auto"},
                                                {"nvdec"},     {"d3d11va"}, {"dxva2"}};
inline constexpr SettingChoice GPU_PREFS[] = {
#ifdef Q_OS_WIN
                                              {"auto", "Automatic (let Windows decide)"},
#else
                                              {"auto", "Automatic (let the system decide)"},
#endif
                                              {"high", "High performance (the stronger chip, e.g. NVIDIA)"},
                                              {"power", "Power saving (the built-in chip)"}};
inline constexpr SettingChoice NEW_SINGER_POSITIONS[] = {{"bottom", "Bottom of the list"},
                                                         {"fair", "Fair (waits one full round)"},
                                                         {"next", "Next (right after current singer)"}};
inline constexpr SettingChoice LOUDNESS_MODES[] = {
    {"off", "Off - play every file exactly as recorded (recommended)"},
    {"limit", "Limiter only - catch sudden peaks"},
    {"tame", "Tame loud songs - turn down overly loud tracks"},
    {"level", "Full leveling - also raises quiet songs"},
};

// The defaults that are more than one value, made in config/defaults.cpp.
namespace detail {
json::Json empty_list();
json::Json empty_object();
json::Json default_outputs();
json::Json default_pads();
json::Json default_theme();
json::Json default_eq();
}  // namespace detail

namespace setting {

using WholeInt = WholeSetting<int>;
using WholeLong = WholeSetting<qint64>;

// clang-format off

// ---- the settings a fresh settings file lists, in its order ----

// library scan
inline constexpr TextListSetting LibraryFolders{"library_folders"};
inline constexpr TextSetting FilenamePattern{"filename_pattern", "auto", Blank::reads_default, FILE_NAME_PATTERNS};
inline constexpr ChoiceSetting CategorySource{"category_source", CATEGORY_SOURCES};
inline constexpr FlagSetting PreferTags{"prefer_tags", false};
inline constexpr FlagSetting SkipPlainAudio{"skip_plain_audio", false};
// show and audio
inline constexpr WholeInt LongSongSeconds{"long_song_seconds", 300, 60, 1200};
inline constexpr WholeInt MaxKeySteps{"max_key_steps", 4, 1, 12};
inline constexpr WholeInt Volume{"volume", 100, 0, 100};
inline constexpr FlagSetting AutoShowSingerDisplay{"auto_show_singer_display", true};
inline constexpr FlagSetting AutoPlayNext{"auto_play_next", false};
inline constexpr WholeInt AutoPlayDelay{"auto_play_delay", 15, 3, 300};
inline constexpr WholeInt SungThresholdSeconds{"sung_threshold_seconds", 30, 0, 600};
inline constexpr DecimalSetting StopFadeSeconds{"stop_fade_seconds", 4.0, 0, 10, 1};
inline constexpr FlagSetting StopFadePicture{"stop_fade_picture", true};
// the marquee
inline constexpr FlagSetting MarqueeDuringSongs{"marquee_during_songs", true};
inline constexpr WholeInt MarqueeSpeed{"marquee_speed", 2, 1, 10};
inline constexpr WholeInt BreakNameScale{"break_name_scale", 130, 70, 200};
inline constexpr WholeInt MarqueeSizeBreak{"marquee_size_break", 10, 4, 25};
inline constexpr WholeInt MarqueeSizeSong{"marquee_size_song", 8, 4, 25};
inline constexpr TextSetting MarqueePrefix{"marquee_prefix", "SINGER ROTATION:"};
inline constexpr FlagSetting MarqueeWaitTimes{"marquee_wait_times", true};
// The learned seconds between singers (written with one decimal), for the host's waits and the
// phones' alike: a stored 0 counts as none, and a far-off value is held within 20 to 150.
inline constexpr DecimalSetting ChangeoverSeconds{"changeover_seconds", 75, 20, 150, 1, Zero::reads_default, Listed::as_whole};
// requests
inline constexpr TextSetting RequestsUrl{"requests_url"};
inline constexpr WholeLong RequestsRowsSeen{"requests_rows_seen", -1};  // -1: none counted yet
inline constexpr FlagSetting LiveRequests{"live_requests", false};
// The singers ahead at which a phone is alerted (the Phone Requests window offers 1 to 6).
inline constexpr WholeInt LiveNotifyAt{"live_notify_at", 2, 1, 6, Zero::reads_default};
inline constexpr FlagSetting LiveBookOnly{"live_book_only", false};
// Song Maker
inline constexpr TextSetting StudioUrl{"studio_url", "http://127.0.0.1:8765", Blank::reads_default};
inline constexpr TextSetting SongmakerFolder{"songmaker_folder"};
inline constexpr TextListSetting SongmakerWatch{"songmaker_watch"};
// the UP NEXT screen
inline constexpr TextSetting QrUrl{"qr_url"};
inline constexpr TextSetting QrCaption{"qr_caption", "Scan to sign up!"};
inline constexpr TextSetting QrImage{"qr_image"};
inline constexpr TextSetting QrCaptionColor{"qr_caption_color", "#e3262f"};
inline constexpr TextSetting TipVenmo{"tip_venmo"};
inline constexpr TextSetting TipCashapp{"tip_cashapp"};
inline constexpr TextSetting TipPaypal{"tip_paypal"};
inline constexpr TextSetting TipOther{"tip_other"};
inline constexpr FlagSetting TipShowQr{"tip_show_qr", true};
inline constexpr FlagSetting TipInMarquee{"tip_in_marquee", true};
inline constexpr ChoiceSetting QrSide{"qr_side", QR_SIDES};
inline constexpr WholeInt QrSize{"qr_size", 100, 40, 100};
inline constexpr TextSetting BreakTitle{"break_title", "UP NEXT"};
inline constexpr TextSetting BreakMessage{"break_message", "Request slips at the KJ booth"};
inline constexpr TextSetting BreakLogo{"break_logo"};
inline constexpr TextSetting BreakVideo{"break_video"};
inline constexpr ChoiceSetting BreakVideoFit{"break_video_fit", VIDEO_FITS};
inline constexpr WholeInt BreakVideoDim{"break_video_dim", 35, 0, 90};
// screens, pads, look
inline constexpr ValueSetting Outputs{"outputs", detail::default_outputs};
inline constexpr ValueSetting Soundboard{"soundboard", detail::default_pads};
inline constexpr ValueSetting Memes{"memes", detail::default_pads};
inline constexpr WholeInt SoundboardVolume{"soundboard_volume", 90, 0, 100};
inline constexpr TextSetting ThemeName{"theme_name", FIRST_PRESET};
inline constexpr ValueSetting Theme{"theme", detail::default_theme};
inline constexpr WholeInt FontSize{"font_size", 10, 8, 18};
inline constexpr TextSetting MpvPath{"mpv_path"};
inline constexpr TextSetting FfmpegPath{"ffmpeg_path"};
inline constexpr TextSetting WindowGeometry{.key = "window_geometry", .unreadable = Unreadable::fails};
inline constexpr TextSetting WindowState{.key = "window_state", .unreadable = Unreadable::fails};
inline constexpr ValueSetting SplitterMain{"splitter_main", detail::empty_list};
inline constexpr ValueSetting SplitterRight{"splitter_right", detail::empty_list};
inline constexpr ValueSetting SplitterBottom{"splitter_bottom", detail::empty_list};
inline constexpr TextSetting Hwdec{"hwdec", "auto-safe", Blank::reads_default, HWDEC_MODES, Others::shown_as_first};
inline constexpr ChoiceSetting GpuPref{"gpu_pref", GPU_PREFS};
inline constexpr FlagSetting GpuPrefSet{"gpu_pref_set", false};
inline constexpr ChoiceSetting NewSingerPosition{"new_singer_position", NEW_SINGER_POSITIONS};
inline constexpr FlagSetting ConfirmInterrupt{"confirm_interrupt", true};
inline constexpr FlagSetting SkipSilentStart{"skip_silent_start", true};
// the karaoke sound
inline constexpr WholeInt SyncMs{"sync_ms", 0, -2000, 2000};
// The player is handed any other mode stored and plays it as "off"; the dialog shows it as "off".
inline constexpr TextSetting LoudnessMode{"loudness_mode", "off", Blank::reads_default, LOUDNESS_MODES, Others::shown_as_first};
inline constexpr ValueSetting Eq{"eq", detail::default_eq};
inline constexpr TextSetting AudioDevice{"audio_device", "auto", Blank::reads_default};
inline constexpr DecimalSetting AudioBufferSeconds{"audio_buffer_seconds", 0.5, 0.1, 2.0, 2, Zero::reads_default};
inline constexpr TextSetting SfxDevice{"sfx_device", "same", Blank::reads_default};  // "same": the karaoke device
inline constexpr FlagSetting Muted{"muted", false};
// upkeep
inline constexpr FlagSetting CheckUpdates{"check_updates", true};
inline constexpr TextSetting BackupFolder{"backup_folder"};  // "": the default folder
inline constexpr DecimalSetting LastBackupAt{.key = "last_backup_at", .fallback = 0, .decimals = 3, .listed = Listed::as_whole};
inline constexpr TextSetting UpdateFeed{"update_feed"};
inline constexpr TextSetting SkipVersion{"skip_version"};
// the online songbook
inline constexpr FlagSetting SongbookEnabled{"songbook_enabled", false};
inline constexpr TextSetting SongbookTitle{"songbook_title"};
inline constexpr TextSetting SongbookSlug{"songbook_slug"};
inline constexpr TextSetting SongbookFormUrl{"songbook_form_url"};
inline constexpr TextSetting SongbookTheme{"songbook_theme", "velmora"};
inline constexpr TextSetting SongbookHash{"songbook_hash"};
inline constexpr DecimalSetting SongbookPublishedAt{.key = "songbook_published_at", .fallback = 0, .decimals = 3, .listed = Listed::as_whole, .unreadable = Unreadable::fails};
inline constexpr WholeInt SongbookCount{"songbook_count", 0};
// first run, drawing, reports
inline constexpr FlagSetting OnboardingSeen{"onboarding_seen", false};
inline constexpr TextSetting OptinEmail{"optin_email"};
inline constexpr ValueSetting OptinPending{"optin_pending", detail::empty_object};
inline constexpr FlagSetting WebGlDraw{"web_gl_draw", true};
inline constexpr FlagSetting CrashReports{"crash_reports", true};
inline constexpr FlagSetting DpiWholeSteps{"dpi_whole_steps", false};

// ---- the settings the program stores only once it needs them (a fresh file lists none) ----

// the host window and its panels
inline constexpr TextSetting LibraryHeader{.key = "library_header", .unreadable = Unreadable::fails};
inline constexpr WholeInt LayoutVersion{.key = "layout_version", .fallback = 1, .unreadable = Unreadable::fails};
inline constexpr WholeInt ColumnsVersion{.key = "columns_version", .fallback = 1, .unreadable = Unreadable::fails};
inline constexpr FlagSetting LayoutLocked{"layout_locked", false};
inline constexpr FlagSetting MarqueeNumbers{"marquee_numbers", true};
inline constexpr FlagSetting LoudnessDefaultV2{"loudness_default_v2", false};
inline constexpr ValueSetting EqPresets{"eq_presets"};  // the host's own EQ presets, name to EQ
inline constexpr ValueSetting Bgm{"bgm"};               // the background music's options
inline constexpr FlagSetting BgmOwnWindow{"bgm_own_window", false};
// the online songbook's picks
inline constexpr FlagSetting SongbookPicks{"songbook_picks", true};
inline constexpr TextSetting SongbookPicksHash{"songbook_picks_hash"};
inline constexpr DecimalSetting SongbookPicksAt{.key = "songbook_picks_at", .fallback = 0, .decimals = 3, .listed = Listed::as_whole, .unreadable = Unreadable::fails};
// the history dialogs' text size in pixels
inline constexpr WholeInt HistoryFontPx{"history_font_px", 20, 12, 36};
// the feedback form, crash reports
inline constexpr TextSetting FeedbackEmail{"feedback_email"};
inline constexpr WholeLong CrashLogSeen{.key = "crash_log_seen", .fallback = 0, .unreadable = Unreadable::fails};  // bytes of crash.log seen
inline constexpr FlagSetting CrashLogSeenInit{"crash_log_seen_init", false};
inline constexpr TextSetting CrashDay{"crash_day"};
// the newer version the host was told has no package for this computer's Debian release
inline constexpr TextSetting UpdateNoPackageTold{"update_no_package_told"};
inline constexpr WholeInt CrashDayCount{.key = "crash_day_count", .fallback = 0, .unreadable = Unreadable::fails};
// Song Maker; the account key is the one secret (config::SECRET_KEY, settings.h)
inline constexpr TextSetting StudioKey{"studio_key"};
inline constexpr TextSetting StudioCloudUrl{"studio_cloud_url"};
inline constexpr TextSetting StudioEmail{"studio_email"};
inline constexpr TextListSetting SongmakerMusic{"songmaker_music"};
inline constexpr FlagSetting SongmakerBeta{"songmaker_beta", false};
// the Night Recap
inline constexpr TextSetting RecapDir{"recap_dir"};
inline constexpr FlagSetting RecapNames{"recap_names", true};
inline constexpr ValueSetting RecapVenues{"recap_venues"};
inline constexpr ValueSetting RecapVenueByDay{"recap_venue_by_day"};

// clang-format on

}  // namespace setting

// ---- the tables ----

// The settings a fresh settings file lists, in its order (DEFAULT_SETTINGS, config/defaults.h).
inline constexpr auto LISTED_SETTINGS = std::to_array<SettingRow>({
    &setting::LibraryFolders, &setting::FilenamePattern, &setting::CategorySource, &setting::PreferTags,
    &setting::SkipPlainAudio, &setting::LongSongSeconds, &setting::MaxKeySteps, &setting::Volume,
    &setting::AutoShowSingerDisplay, &setting::AutoPlayNext, &setting::AutoPlayDelay, &setting::SungThresholdSeconds,
    &setting::StopFadeSeconds, &setting::StopFadePicture, &setting::MarqueeDuringSongs, &setting::MarqueeSpeed,
    &setting::BreakNameScale, &setting::MarqueeSizeBreak, &setting::MarqueeSizeSong, &setting::MarqueePrefix,
    &setting::MarqueeWaitTimes, &setting::ChangeoverSeconds, &setting::RequestsUrl, &setting::RequestsRowsSeen,
    &setting::LiveRequests, &setting::LiveNotifyAt, &setting::LiveBookOnly, &setting::StudioUrl,
    &setting::SongmakerFolder, &setting::SongmakerWatch, &setting::QrUrl, &setting::QrCaption,
    &setting::QrImage, &setting::QrCaptionColor, &setting::TipVenmo, &setting::TipCashapp,
    &setting::TipPaypal, &setting::TipOther, &setting::TipShowQr, &setting::TipInMarquee,
    &setting::QrSide, &setting::QrSize, &setting::BreakTitle, &setting::BreakMessage,
    &setting::BreakLogo, &setting::BreakVideo, &setting::BreakVideoFit, &setting::BreakVideoDim,
    &setting::Outputs, &setting::Soundboard, &setting::Memes, &setting::SoundboardVolume,
    &setting::ThemeName, &setting::Theme, &setting::FontSize, &setting::MpvPath,
    &setting::FfmpegPath, &setting::WindowGeometry, &setting::WindowState, &setting::SplitterMain,
    &setting::SplitterRight, &setting::SplitterBottom, &setting::Hwdec, &setting::GpuPref,
    &setting::GpuPrefSet, &setting::NewSingerPosition, &setting::ConfirmInterrupt, &setting::SkipSilentStart,
    &setting::SyncMs, &setting::LoudnessMode, &setting::Eq, &setting::AudioDevice,
    &setting::AudioBufferSeconds, &setting::SfxDevice, &setting::Muted, &setting::CheckUpdates,
    &setting::BackupFolder, &setting::LastBackupAt, &setting::UpdateFeed, &setting::SkipVersion,
    &setting::SongbookEnabled, &setting::SongbookTitle, &setting::SongbookSlug, &setting::SongbookFormUrl,
    &setting::SongbookTheme, &setting::SongbookHash, &setting::SongbookPublishedAt, &setting::SongbookCount,
    &setting::OnboardingSeen, &setting::OptinEmail, &setting::OptinPending, &setting::WebGlDraw,
    &setting::CrashReports, &setting::DpiWholeSteps,
});

// The settings stored only once the program needs them (STATE_DEFAULTS, config/defaults.h).
inline constexpr auto STATE_SETTINGS = std::to_array<SettingRow>({
    &setting::LibraryHeader, &setting::LayoutVersion, &setting::ColumnsVersion, &setting::LayoutLocked,
    &setting::MarqueeNumbers, &setting::LoudnessDefaultV2, &setting::EqPresets, &setting::Bgm,
    &setting::BgmOwnWindow, &setting::SongbookPicks, &setting::SongbookPicksHash, &setting::SongbookPicksAt,
    &setting::HistoryFontPx, &setting::FeedbackEmail, &setting::CrashLogSeen, &setting::CrashLogSeenInit,
    &setting::CrashDay, &setting::CrashDayCount, &setting::StudioKey, &setting::StudioCloudUrl,
    &setting::StudioEmail, &setting::SongmakerMusic, &setting::SongmakerBeta, &setting::RecapDir,
    &setting::RecapNames, &setting::RecapVenues, &setting::RecapVenueByDay, &setting::UpdateNoPackageTold,
});

namespace detail {
constexpr bool tables_are_sound() {
    // Each row's key is looked up once: comparing through the rows themselves costs a visit per
    // pair, more steps than some compilers allow a constant expression.
    std::array<std::string_view, LISTED_SETTINGS.size() + STATE_SETTINGS.size()> keys{};
    std::size_t n = 0;
    bool sound = true;
    auto take = [&](const auto& table) {
        for (const SettingRow& row : table) {
            sound = sound && row_is_sound(row);
            keys[n++] = key_of(row);
        }
    };
    take(LISTED_SETTINGS);
    take(STATE_SETTINGS);
    if (!sound) return false;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (keys[j] == keys[i]) return false;
    return true;
}
}  // namespace detail
static_assert(detail::tables_are_sound(), "every setting is listed once, its default within its range");

}  // namespace velmora::config
