// The media source's names, badges, window rules and the launch plan of a click on the source.
#include <gtest/gtest.h>

#include <set>

#include "settings/island_settings.h"
#include "state/island_shared.h"
#include "state/live_state.h"
#include "media/media_names.h"
#include "settings/settings_load.h"

// Feeds literal app ids, window titles and image paths to the naming, window and launch functions
// and compares the results with tables, one row per rule. The launch plan asks a callback whether
// a file exists, so its test needs nothing on disk. The blocklist test is the exception to plain
// input and output: it publishes its list in the process-wide settings under SettingsMutex and
// empties it again at the end.
TEST(MediaSourceNames, NamesAndBadges) {
    // The name is both the result expected for the id and the input of the badge check.
    // "D:\\Tools\\mpv.exe" loses folder and extension and gains a capital, giving "Mpv" and "M",
    // while the bare id "foobar2000" keeps its small letter and still gets the badge "F".
    struct Case {
        const wchar_t* appId;
        const wchar_t* name;
        const wchar_t* badge;
    } cases[] = {
        {L"Spotify.exe", L"Spotify", L"SP"},
        {L"SpotifyAB.SpotifyMusic_zpdnekdrzrea0!Spotify", L"Spotify", L"SP"},
        {L"MSEdge", L"Edge", L"ED"},
        {L"Microsoft.MicrosoftEdge.Stable_8wekyb3d8bbwe!App", L"Edge", L"ED"},
        {L"edge-with-chrome", L"Chrome", L"CH"},  // the table's order decides
        {L"firefox.exe", L"Firefox", L"FF"},
        {L"www.youtube.com", L"YouTube", L"YT"},
        {L"C:\\Program Files\\VideoLAN\\VLC\\vlc.exe", L"VLC", L"VLC"},
        {L"wmplayer.exe", L"Windows Media", L"W"},
        {L"Microsoft.ZuneMusic_8wekyb3d8bbwe!Microsoft.ZuneMusic", L"Media Player", L"M"},
        {L"Vendor.App_abc123!Player", L"Player", L"P"},
        {L"D:\\Tools\\mpv.exe", L"Mpv", L"M"},
        {L"C:\\Program Files\\Foo\\player.exe", L"Player", L"P"},
        {L"foobar2000", L"foobar2000", L"F"},
        {L"Trail!", L"Trail!", L"T"},  // nothing after "!": the id is kept
        {L"", L"Media", L"M"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.appId, c.appId + wcslen(c.appId)));
        EXPECT_EQ(ResolveMediaSourceName(c.appId), c.name);
        EXPECT_EQ(SourceBadgeText(c.name), c.badge);
    }
    // An empty name gets the play sign, unlike an empty id, which already resolves to "Media" and
    // so to "M".
    EXPECT_EQ(SourceBadgeText(L""), L"\u25B6");
}

TEST(MediaSourceNames, BrowsersAndTheirSites) {
    for (const wchar_t* id : {L"chrome", L"MSEdge", L"Microsoft.MicrosoftEdge!App", L"Firefox", L"YouTube.app"})
        EXPECT_TRUE(IsBrowserAppId(id)) << id;
    for (const wchar_t* id : {L"Spotify.exe", L"vlc", L""}) EXPECT_FALSE(IsBrowserAppId(id));
    // Case does not matter in a title, and a site outranks the browser named behind it: "Video -
    // YouTube - Google Chrome" gives "YT". A title with no known site, or an empty one, gives
    // "WEB".
    struct Case {
        const wchar_t* title;
        const wchar_t* badge;
    } cases[] = {
        {L"Video - YouTube - Google Chrome", L"YT"}, {L"Netflix", L"NF"},      {L"PRIME VIDEO: Show", L"PV"},
        {L"amazon.de", L"PV"},                       {L"Disney+ | Film", L"D+"}, {L"Hotstar", L"HS"},
        {L"Spotify - Web Player", L"SP"},            {L"SoundCloud", L"SC"},    {L"Some page", L"WEB"},
        {L"", L"WEB"},
    };
    for (const Case& c : cases) EXPECT_EQ(BrowserBadgeOfTitle(c.title), c.badge);
}

TEST(MediaSourceNames, WindowRules) {
    // The id arrives in lower case, the image path in any case. "spotify", the stem of
    // Spotify.exe, is found inside the id, but "foo" has three letters and is too short to prove a
    // match. The stems "chrome_proxy", "msedge" and "vlc-portable" do not occur in their ids, so
    // those rows need rules of their own.
    struct Case {
        const wchar_t* lowerAppId;
        const wchar_t* image;
        bool match;
    } cases[] = {
        {L"c:\\apps\\player.exe", L"C:\\apps\\Player.exe", true},
        {L"spotifyab.spotifymusic!spotify", L"C:\\x\\Spotify.exe", true},  // the stem
        {L"foo!app", L"C:\\x\\foo.exe", false},                             // a stem under 4
        {L"google.chrome!x", L"C:\\x\\chrome_proxy.exe", true},
        {L"microsoftedge!app", L"C:\\x\\msedge.exe", true},
        {L"my.vlc.session", L"C:\\x\\vlc-portable.exe", true},
        {L"spotify", L"C:\\x\\notepad.exe", false},
        {L"spotify", L"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(SessionAppMatchesImage(c.lowerAppId, c.image), c.match) << c.image;

    EXPECT_EQ(VlcTitleOfWindowText(L"Song - VLC media player"), L"Song");
    EXPECT_EQ(VlcTitleOfWindowText(L"Song - VLC media player   "), L"Song");
    EXPECT_EQ(VlcTitleOfWindowText(L"VLC media player"), L"");
    // The suffix is there but no title stands before it, so the result is empty just as without a
    // suffix.
    EXPECT_EQ(VlcTitleOfWindowText(L" - VLC media player"), L"");
    EXPECT_EQ(VlcTitleOfWindowText(L"Song - vlc media player"), L"");  // exact case

    // Quotes and case are ignored, and a bare file name matches with or without its extension. A
    // mere beginning such as "play" does not match.
    EXPECT_TRUE(SourceAppMatchesImage(L"\"C:\\Apps\\Player.EXE\"", L"c:\\apps\\player.exe"));
    EXPECT_TRUE(SourceAppMatchesImage(L"Player.exe", L"C:\\apps\\player.exe"));
    EXPECT_TRUE(SourceAppMatchesImage(L"player", L"C:\\apps\\player.exe"));
    EXPECT_FALSE(SourceAppMatchesImage(L"play", L"C:\\apps\\player.exe"));
}

TEST(MediaSourceNames, LaunchPlan) {
    using Kind = MediaSourceLaunch::Kind;
    // The lookup in this set is case-sensitive, so "Loud.EXE" is found only if the plan asks for
    // the path with its case unchanged.
    const std::set<std::wstring> files = {L"C:\\Program Files\\P\\player.exe", L"C:\\docs\\song.mp3",
                                          L"C:\\tools\\run.cmd", L"C:\\Apps\\Loud.EXE"};
    auto exists = [&](const std::wstring& p) { return files.count(p) > 0; };
    // The quoted "Program Files (x86)" row is not in the set, so the plan falls back to the same
    // path under "Program Files", which is. The Q row exists in neither folder and gives Nothing
    // with an empty target.
    struct Case {
        const wchar_t* appId;
        Kind kind;
        const wchar_t* target;
    } cases[] = {
        {L"", Kind::Settings, L"ms-settings:"},
        {L"Vendor.App_abc!Player", Kind::AppsFolder, L"shell:AppsFolder\\Vendor.App_abc!Player"},
        {L"C:\\Program Files\\P\\player.exe", Kind::File, L"C:\\Program Files\\P\\player.exe"},
        {L"\"C:\\Program Files (x86)\\P\\player.exe\"", Kind::File, L"C:\\Program Files\\P\\player.exe"},
        {L"C:\\Program Files (x86)\\Q\\player.exe", Kind::Nothing, L""},
        {L"C:\\Apps\\Loud.EXE", Kind::File, L"C:\\Apps\\Loud.EXE"},
        {L"C:\\Gone\\player.exe", Kind::Nothing, L""},
        // A session must not make the click open a document or a script.
        {L"C:\\docs\\song.mp3", Kind::Nothing, L""},
        {L"C:\\tools\\run.cmd", Kind::Nothing, L""},
    };
    for (const Case& c : cases) {
        const MediaSourceLaunch plan = PlanMediaSourceLaunch(c.appId, exists);
        EXPECT_EQ(int(plan.kind), int(c.kind)) << std::wstring(c.appId).size();
        EXPECT_EQ(plan.target, c.target);
    }
}

TEST(MediaExpandBlocklist, BlocksByNameIdOrTitle) {
    MediaInfo m;
    m.sourceName = L"Spotify";
    m.sourceAppId = L"Spotify.exe";
    m.title = L"Podcast Hour";
    // The inner braces release SettingsMutex before IsMediaExpandBlocked runs, so the check is not
    // made with the lock held here.
    auto blocked = [&](std::vector<std::wstring> list) {
        {
            std::lock_guard guard(SettingsMutex);
            PublishedSettings().mediaExpandBlocklist = std::move(list);
        }
        return m.IsMediaExpandBlocked();
    };
    EXPECT_TRUE(blocked({L"spotify"}));
    // An empty entry must be skipped, since an empty string is contained in every text and would
    // block all media. Here "podcast" blocks through part of the title, whatever its case.
    EXPECT_TRUE(blocked({L"", L"podcast"}));
    EXPECT_FALSE(blocked({}));
    EXPECT_FALSE(blocked({L"vlc", L""}));
    blocked({});
}
