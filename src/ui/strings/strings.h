#pragma once

// The interface texts of one language: every plain text, list and map the screens show, and the
// messages that build a text from their arguments. One table per language lives in
// strings_<code>.cpp; the table in use is currentStrings(). Read on the main loop; switching
// language swaps the whole table at once. GTK-free, so the command-line tool can use it too.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zuno {

// The entries of a table in their fixed order, as X(type, name). One list serves the field
// declarations and forEachEntry, so a table can be checked entry by entry.
// clang-format off
#define ZUNO_STRING_ENTRIES(X) \
    X(Text, appName) \
    X(Text, whoIsWatching) \
    X(Text, tagline) \
    X(Text, addProfile) \
    X(Text, profilesStayLocal) \
    X(Text, disclaimerTitle) \
    X(Text, disclaimerBody) \
    X(Text, disclaimerResponsibility) \
    X(Text, disclaimerTerms) \
    X(Text, disclaimerAccept) \
    X(Text, about) \
    X(Text, aboutTitle) \
    X(Text, sync) \
    X(Text, syncIntroTitle) \
    X(Text, syncIntroBody) \
    X(Text, syncIntroPrivacy) \
    X(Text, syncEmail) \
    X(Text, syncEmailCode) \
    X(Text, syncSending) \
    X(Text, syncCodeTitle) \
    X(Text, syncCodeHint) \
    X(Text, syncVerify) \
    X(Text, syncVerifying) \
    X(Text, syncChangeEmail) \
    X(Text, syncResend) \
    X(Text, syncCreateTitle) \
    X(Text, syncCreateBody) \
    X(Text, syncEnterTitle) \
    X(Text, syncEnterHint) \
    X(Text, syncPassphrase) \
    X(Text, syncPassphraseRepeat) \
    X(Text, syncPassphraseMismatch) \
    X(Text, syncUnlock) \
    X(Text, syncCreate) \
    X(Text, syncUnlocking) \
    X(Text, syncForgot) \
    X(Text, syncForgotTitle) \
    X(Text, syncForgotBody) \
    X(Text, syncErase) \
    X(Text, pairPhoneUnavailable) \
    X(Text, pairExpiredTitle) \
    X(Text, pairPhoneTitle) \
    X(Text, pairScanHint) \
    X(Text, pairWaiting) \
    X(Text, pairPhoneSigningIn) \
    X(Text, pairPhoneExpired) \
    X(Text, pairPhoneCancelled) \
    X(Text, pairPhoneFailed) \
    X(Text, pairPhoneOffline) \
    X(Text, pairUseEmail) \
    X(Text, pairQrLabel) \
    X(Text, syncCheckingAccount) \
    X(Text, syncOnTitle) \
    X(Text, syncNever) \
    X(Text, syncInProgress) \
    X(Text, syncNow) \
    X(Text, syncSignOut) \
    X(Text, syncSignOutTitle) \
    X(Text, syncSignOutBody) \
    X(Text, syncUnavailable) \
    X(Text, profiles) \
    X(Text, profileName) \
    X(Text, createAProfile) \
    X(Text, editProfile) \
    X(Text, edit) \
    X(Text, cancel) \
    X(Text, save) \
    X(Text, saving) \
    X(Text, deleteProfile) \
    X(Text, deleteProfileBody) \
    X(Text, deleteLabel) \
    X(Text, keepProfile) \
    X(Text, avatarFace) \
    X(Text, avatarBackground) \
    X(Text, avatarAnyBackground) \
    X(TextList, avatarFaceNames) \
    X(TextList, avatarColorNames) \
    X(Text, addFirstPlaylist) \
    X(Text, actionAddPlaylist) \
    X(Text, homeEmptyFooter) \
    X(Text, chooseAPlaylist) \
    X(Text, managePlaylists) \
    X(Text, liveMoviesSeries) \
    X(Text, refreshing) \
    X(Text, homeContinue) \
    X(Text, homeFavorites) \
    X(Text, homeRecent) \
    X(Text, undo) \
    X(Text, switchProfile) \
    X(Text, home) \
    X(Text, discardTitle) \
    X(Text, discardBody) \
    X(Text, discard) \
    X(Text, keepEditing) \
    X(Text, back) \
    X(Text, menuAddPlaylist) \
    X(Text, yourPlaylists) \
    X(Text, sharedByEveryProfile) \
    X(Text, addXtreamProvider) \
    X(Text, refresh) \
    X(Text, remove) \
    X(Text, removePlaylistBody) \
    X(Text, playlists) \
    X(Text, playlistActive) \
    X(Text, playlistMakeActive) \
    X(Text, playlistBrowse) \
    X(Text, refreshingCatalog) \
    X(Text, noSuccessfulRefresh) \
    X(Text, clearAndRetry) \
    X(Text, moreActions) \
    X(Text, clearPlaylistBody) \
    X(Text, connectYourPlaylist) \
    X(Text, connectHint) \
    X(Text, editPlaylist) \
    X(Text, editPlaylistHint) \
    X(Text, credentialsNote) \
    X(Text, playlistName) \
    X(Text, serverUrl) \
    X(Text, playlistType) \
    X(Text, typeXtream) \
    X(Text, typeM3uLink) \
    X(Text, typeM3uFile) \
    X(Text, m3uLink) \
    X(Text, m3uHint) \
    X(Text, chooseFile) \
    X(Text, replaceFile) \
    X(Text, noFileChosen) \
    X(Text, username) \
    X(Text, password) \
    X(Text, leaveBlankToKeepPassword) \
    X(Text, allowHttp) \
    X(Text, connectPlaylist) \
    X(Text, saveChanges) \
    X(Text, syncPaused) \
    X(Text, couldNotFinishSync) \
    X(Text, syncCancelled) \
    X(Text, syncingPlaylist) \
    X(Text, yourPlaylist) \
    X(Text, checkingAccount) \
    X(Text, librariesReady) \
    X(Text, importCouldNotFinish) \
    X(Text, libraryStateImported) \
    X(Text, libraryStateImporting) \
    X(Text, libraryStateWaiting) \
    X(Text, libraryStatePaused) \
    X(Text, libraryStateFailed) \
    X(Text, libraryStateNotStarted) \
    X(Text, libraryStateCancelled) \
    X(Text, playlistSavedRefreshLater) \
    X(Text, backToPlaylists) \
    X(Text, syncTakesMoment) \
    X(Text, tmdbNotEndorsed) \
    X(Text, categories) \
    X(Text, findAChannel) \
    X(Text, browserHistory) \
    X(Text, browserHistoryEmpty) \
    X(Text, browserFavoritesEmpty) \
    X(Text, browserFavoritesHelp) \
    X(Text, browserHistoryHelp) \
    X(Text, browserSearchHelp) \
    X(Text, couldNotReadLibrary) \
    X(Text, tryAgainLibrary) \
    X(Text, retry) \
    X(Text, startupProfiles) \
    X(Text, startupPlaylists) \
    X(Text, startupSlow) \
    X(Text, liveTv) \
    X(Text, refreshGuide) \
    X(Text, selectChannelHint) \
    X(Text, previewHint) \
    X(Text, previewAgainHint) \
    X(Text, previewFailed) \
    X(Text, downloadingProgrammes) \
    X(Text, noGuideCached) \
    X(Text, guideNowMissing) \
    X(Text, guideNextMissing) \
    X(Text, kindMovie) \
    X(Text, kindSeries) \
    X(Text, kindEpisode) \
    X(Text, kindLive) \
    X(Text, overview) \
    X(Text, keyCrew) \
    X(Text, topBilledCast) \
    X(Text, similarTitles) \
    X(Text, youMayAlsoLike) \
    X(Text, seeAll) \
    X(Text, personAll) \
    X(Text, personLoading) \
    X(Text, personEmptyHint) \
    X(Text, personMissing) \
    X(Text, search) \
    X(Text, searchPlaceholder) \
    X(Text, searchNoResultsHint) \
    X(Text, searchPeople) \
    X(Text, searchChannels) \
    X(Text, searchPeopleError) \
    X(Text, searchPeopleLoading) \
    X(Text, viewOnTmdb) \
    X(Text, play) \
    X(Text, startOver) \
    X(Text, resume) \
    X(Text, addFavorite) \
    X(Text, trailer) \
    X(Text, removeFavorite) \
    X(Text, refreshDetails) \
    X(Text, fetchingTmdb) \
    X(Text, informationFromTmdb) \
    X(Text, detailsErrorTitle) \
    X(Text, episodes) \
    X(Text, noCachedEpisodes) \
    X(Text, watched) \
    X(Text, inProgress) \
    X(Text, playlistUnavailable) \
    X(Text, itemUnavailable) \
    X(Text, backToFilm) \
    X(Text, seekBack10) \
    X(Text, seekForward10) \
    X(Text, playbackPosition) \
    X(Text, nextEpisode) \
    X(Text, previousEpisode) \
    X(Text, previousChannel) \
    X(Text, nextChannel) \
    X(Text, audio) \
    X(Text, subtitles) \
    X(Text, aspect) \
    X(Text, speed) \
    X(Text, done) \
    X(Text, liveSeekingUnavailable) \
    X(Text, timelineUnavailable) \
    X(Text, restart) \
    X(Text, pause) \
    X(Text, automatic) \
    X(Text, off) \
    X(Text, playbackFailed) \
    X(Text, streamFailed) \
    X(Text, playerUnavailable) \
    X(Text, playingOffline) \
    X(Text, fullscreen) \
    X(Text, exitFullscreen) \
    X(Text, loading) \
    X(Text, showPassword) \
    X(Text, hidePassword) \
    X(Text, clearText) \
    X(Text, close) \
    X(Text, dismiss) \
    X(Text, storageFailed) \
    X(Text, downloads) \
    X(Text, downloadsSubtitle) \
    X(Text, downloadsTabMovies) \
    X(Text, downloadsTabSeries) \
    X(Text, downloadsTabQueue) \
    X(Text, downloadsPauseAll) \
    X(Text, downloadsResumeAll) \
    X(Text, downloadsUpNext) \
    X(Text, downloadsNeedsAttention) \
    X(Text, downloadsDownloading) \
    X(Text, downloadsEmptyMovies) \
    X(Text, downloadsEmptyMoviesHint) \
    X(Text, downloadsEmptySeries) \
    X(Text, downloadsEmptySeriesHint) \
    X(Text, downloadsEmptyQueue) \
    X(Text, downloadsEmptyQueueHint) \
    X(Text, downloadsSeriesWatched) \
    X(Text, downloadsSeriesReady) \
    X(Text, downloadAction) \
    X(Text, downloadQueuedPlain) \
    X(Text, downloadDownloadingPlain) \
    X(Text, downloadPausedPlain) \
    X(Text, downloadWaitingPlayback) \
    X(Text, downloadWaitingProvider) \
    X(Text, downloadWaitingRetry) \
    X(Text, downloadFailed) \
    X(Text, downloadDone) \
    X(Text, downloadAllEpisodes) \
    X(Text, downloadAllDone) \
    X(Text, downloadHint) \
    X(Text, downloadRemove) \
    X(Text, downloadRemoveTitle) \
    X(Text, downloadRemoveMessage) \
    X(Text, downloadRemoveAll) \
    X(Text, downloadRemoveAllMessage) \
    X(Text, downloadCancel) \
    X(Text, downloadCancelTitle) \
    X(Text, downloadCancelMessage) \
    X(Text, downloadKeep) \
    X(Text, downloadMoveTop) \
    X(Text, downloadPause) \
    X(Text, downloadResume) \
    X(Text, downloadedEyebrow) \
    X(Text, downloadedSeriesEyebrow) \
    X(Text, sort) \
    X(TextMap, sortTitle) \
    X(Text, sortCategories) \
    X(TextMap, sortTitles) \
    X(TextMap, sortTitlesShort) \
    X(Text, sortProvider) \
    X(Text, sortChannelNumber) \
    X(Text, sortName) \
    X(Text, sortNameDesc) \
    X(Text, sortAdded) \
    X(Text, sortYear) \
    X(Text, sortRating) \
    X(Text, sortNoAdded) \
    X(Text, sortNoYear) \
    X(Text, sortNoRating) \
    X(Text, sortAfterRefresh) \
    X(TextMap, sortRemembered) \
    X(Text, sortReset) \
    X(Text, settingsTitle) \
    X(Text, settingsSorting) \
    X(Text, settingsSortNote) \
    X(Text, settingsResetSorting) \
    X(Text, settingsGeneral) \
    X(Text, settingsPlayback) \
    X(Text, settingsDisplay) \
    X(Text, posterSize) \
    X(TextMap, posterSizeNames) \
    X(TextMap, posterSizeDetails) \
    X(Text, posterSizeNote) \
    X(Text, autoplayNext) \
    X(Text, autoplayOn) \
    X(Text, autoplayOnDetail) \
    X(Text, autoplayOffDetail) \
    X(Text, controlBar) \
    X(Text, controlBarDefault) \
    X(Text, controlBarDefaultDetail) \
    X(Text, controlBarSwapped) \
    X(Text, controlBarSwappedDetail) \
    X(Text, upNext) \
    X(Text, playNow) \
    X(TextList, monthsShort) \
    X(TextMap, libraryNames) \
    X(TextMap, libraryTabs) \
    X(TextMap, libraryNouns) \
    X(Text, playNextEpisode) \
    X(Text, playlistFallbackName) \
    X(TextMap, aspectNames) \
    X(TextMap, trackLanguageNames) \
    X(Text, language) \
    X(Text, languageDevice) \
    X(Text, languageNote) \
    X(Text, errSaveLanguage) \
    X(Text, errCompleteUrl) \
    X(Text, errCredentialsInUrl) \
    X(Text, errEnableHttp) \
    X(Text, errChooseEpisode) \
    X(Text, errRefreshCancelled) \
    X(Text, errSyncOffline) \
    X(Text, errSyncTimeout) \
    X(Text, errTooManyCodes) \
    X(Text, errSendCode) \
    X(Text, errWrongCode) \
    X(Text, errVerifyCode) \
    X(Text, errReadSyncSettings) \
    X(Text, errSavePassphrase) \
    X(Text, errKeyChanged) \
    X(Text, errSyncSave) \
    X(Text, errSignedOut) \
    X(Text, errSignInToSync) \
    X(Text, errSyncUnreachable) \
    X(Text, errSyncReply) \
    X(Text, errTmdbConnect) \
    X(Text, errTmdbSecureConnection) \
    X(Text, errTmdbRateLimited) \
    X(Text, errTmdbUnavailable) \
    X(Text, errIncompleteCatalog) \
    X(Text, errCredentialsRejected) \
    X(Text, errCrossServer) \
    X(Text, errConnect) \
    X(Text, errUnsupportedResponse) \
    X(Text, errNotXtream) \
    X(Text, errNotM3u) \
    X(Text, errM3uRejected) \
    X(Text, errM3uTooLarge) \
    X(Text, errProviderTooLarge) \
    X(Text, errConnectionCut) \
    X(Text, errM3uFileNotPlaylist) \
    X(Text, errM3uFileUnreadable) \
    X(Text, errM3uNotAFile) \
    X(Text, errM3uStreamMissing) \
    X(Text, errM3uFileMissing) \
    X(Text, errM3uLink) \
    X(Text, errInactiveAccount) \
    X(Text, errNoDetails) \
    X(Text, errNoEpisodes) \
    X(Text, errProfileNameInUse) \
    X(Text, errProfileMissing) \
    X(Text, errUsernamePassword) \
    X(Text, errPlaylistRemoved) \
    X(Text, errUsername) \
    X(Text, errPlaylistPassword) \
    X(Text, errLocalCatalog) \
    X(Text, errUnlockCredentials) \
    X(Text, errPlaylistName) \
    X(Text, errSecureConnection) \
    X(Text, errGuideEntities) \
    X(Text, errGuideFormat) \
    X(Text, errGuideIncomplete) \
    X(Text, errGuideRedirect) \
    X(Text, errGuideUnavailable) \
    X(Text, errGuideFallback) \
    X(Text, errEmail) \
    X(Text, errCodeMissing) \
    X(Text, errRequestCode) \
    X(Text, errWrongPassphrase) \
    X(Text, errSyncFailed) \
    X(Text, errProfileName) \
    X(Text, errProfileNameLength) \
    X(Text, errControlCharacters) \
    X(Text, errAvatar) \
    X(Text, errReadProfiles) \
    X(Text, errReadActivePlaylist) \
    X(Text, errRefreshPlaylists) \
    X(Text, errSaveChanges) \
    X(Text, errChannelGone) \
    X(Text, errDetails) \
    X(Text, errRefreshPlaylist) \
    X(Text, errClearCatalog) \
    X(Text, errSaveSort) \
    X(Text, errSavePlayback) \
    X(Text, errSaveProgress) \
    X(Text, errQueueDownload) \
    X(Text, errDownloadGone) \
    X(Text, errTitleGone) \
    X(Text, errSaveFile) \
    X(Text, errProviderBusy) \
    X(Text, errErrorPage) \
    X(Text, errConnectionLost) \
    X(Text, errDownloadStopped)
// clang-format on

// Entry names are the keys the screens use; the confirm label "Delete" is deleteLabel, as
// `delete` is reserved in C++.
struct Strings {
    using Text = std::string;
    // Fixed-length lists: monthsShort (12), avatarFaceNames (16, in face order),
    // avatarColorNames (8, in colour order).
    using TextList = std::vector<std::string>;
    // Maps keyed by a stored name: a library ("LIVE", "MOVIES", "SERIES"), a poster size
    // ("smaller", "standard", "larger", "largest"), an aspect ("FIT", "CROP", "STRETCH", "WIDE",
    // "CLASSIC") or a two-letter language code (trackLanguageNames).
    using TextMap = std::map<std::string, std::string, std::less<>>;

#define ZUNO_STRING_FIELD(type, name) type name;
    ZUNO_STRING_ENTRIES(ZUNO_STRING_FIELD)
#undef ZUNO_STRING_FIELD

    // Parameterised messages. Texts inserted into them (names, titles, sizes, times) arrive
    // already formatted (and isolated where their direction may differ); counts are plain
    // numbers, and each language picks its own plural forms for them. `library` is a library's
    // stored name ("LIVE", "MOVIES", "SERIES") and `kind` a content kind's ("MOVIE", "EPISODE",
    // "LIVE", "SERIES"), so that each language can agree its words with the noun.
    std::string (*allEpisodesCount)(int total);
    std::string (*allLibrary)(std::string_view library);
    std::string (*aspectLabel)(std::string_view aspectName);
    std::string (*avatarBackgroundNamed)(std::string_view colour);
    std::string (*avatarSummary)(std::string_view face, std::string_view colour);
    std::string (*avatarThemeAnimals)(int count);
    std::string (*avatarThemeRobots)(int count);
    std::string (*clearPlaylistTitle)(std::string_view playlist);
    // A crew role as the metadata server names it ("Director", "Screenplay", ...); a role the
    // table does not know comes back unchanged.
    std::string (*crewRole)(std::string_view role);
    // `month` is the entry of monthsShort, `clock` the formatted time of day.
    std::string (*dateTimeLabel)(int day, std::string_view month, int year, std::string_view clock);
    std::string (*deleteProfileName)(std::string_view profile);
    std::string (*downloadDownloading)(int percent);
    std::string (*downloadEpisodeMeta)(int season, int episode, std::string_view size);
    std::string (*downloadMovieMeta)(std::string_view size);
    std::string (*downloadPaused)(int percent);
    std::string (*downloadProgressBytes)(std::string_view done, std::string_view total, std::string_view speed);
    std::string (*downloadProgressBytesPlain)(std::string_view done);
    std::string (*downloadQueued)(int position);
    std::string (*downloadRemoveAllTitle)(std::string_view series);
    std::string (*downloadSeason)(int season);
    std::string (*downloadSeasonDone)(int season);
    std::string (*downloadSeasonProgress)(int done, int total);
    std::string (*downloadsEpisodes)(int count);
    std::string (*downloadsSeriesPending)(int count);
    std::string (*downloadsStorage)(std::string_view size);
    std::string (*episodeCode)(int season, int episode);
    std::string (*errDownloadRefused)(int status);
    // `libraries`: the display names (libraryNames) of the libraries an import could not store;
    // `message`: the last one's failure, in this language.
    std::string (*errLibrariesFailed)(const std::vector<std::string>& libraries, std::string_view message);
    std::string (*errPassphraseLength)(int minimum);
    std::string (*errProviderHttp)(int status);
    std::string (*errRequestLimit)(int status, long long seconds);
    std::string (*errRequestsPaused)(long long seconds);
    std::string (*guideNext)(std::string_view start, std::string_view title);
    std::string (*guideNow)(std::string_view start, std::string_view end, std::string_view title);
    std::string (*importCounts)(int done, int total, int items);
    // `library` here is the library's display name (from libraryNames).
    std::string (*importingLibrary)(std::string_view library);
    std::string (*languageDeviceDetail)(std::string_view language);
    std::string (*lastRefreshed)(std::string_view date);
    std::string (*minutesLeft)(int minutes);
    std::string (*moreFrom)(std::string_view person);
    std::string (*moreOptions)(std::string_view title);
    std::string (*moreWith)(std::string_view person);
    std::string (*nextEpisodeTitle)(std::string_view title);
    std::string (*noCategoryResults)(std::string_view library);
    std::string (*pairPhoneVisit)(std::string_view address);
    // A department as the metadata server names it ("Acting", "Directing", "Writing",
    // "Production"); an unknown one comes back unchanged.
    std::string (*personDepartment)(std::string_view department);
    std::string (*personEmpty)(std::string_view person);
    std::string (*personTitlesCount)(int count, std::string_view playlist);
    std::string (*personTitlesLabel)(std::string_view person);
    std::string (*playEpisode)(std::string_view code);
    std::string (*playbackCurrentSeason)(int season, int count);
    std::string (*profilesSynced)(std::string_view email);
    std::string (*providerLibrary)(std::string_view kind);
    std::string (*reconnecting)(int attempt, int attempts);
    std::string (*removeFrom)(std::string_view row);
    std::string (*removePlaylistName)(std::string_view playlist);
    std::string (*removedFrom)(std::string_view row);
    std::string (*resumeAt)(std::string_view time);
    std::string (*resumeEpisode)(std::string_view code);
    std::string (*runtimeMinutes)(int minutes);
    std::string (*searchDirectedBy)(std::string_view person);
    std::string (*searchGenre)(std::string_view genre);
    std::string (*searchHint)(std::string_view playlist);
    std::string (*searchLibrary)(std::string_view library);
    std::string (*searchNoResults)(std::string_view query, std::string_view playlist);
    std::string (*searchWith)(std::string_view person);
    std::string (*seasonEpisodesCount)(int season, int count);
    std::string (*settingsFor)(std::string_view profile);
    std::string (*showAllLibrary)(std::string_view library);
    std::string (*showGuide)(std::string_view title);
    // `speed` is the formatted speed ("1.0", "1.25"); the text adds the "×".
    std::string (*speedLabel)(std::string_view speed);
    std::string (*startupElapsed)(int seconds);
    std::string (*syncCodeSent)(std::string_view email);
    std::string (*syncLastSynced)(std::string_view time);
    std::string (*syncSignedInAs)(std::string_view email);
    std::string (*toggleFavorite)(std::string_view title);
    std::string (*trackChannels)(int channels);
    // `kind` is the panel's word (audio or subtitles), `position` counts from 1.
    std::string (*trackFallback)(std::string_view kind, int position);
    std::string (*upNextIn)(int seconds);
    std::string (*watchAs)(std::string_view profile);
};

// Calls visit(name, value) for every plain text, list and map of `table`, in the fixed order;
// `value` is a Strings::Text, TextList or TextMap.
template <typename Visitor>
void forEachEntry(const Strings& table, Visitor&& visit) {
#define ZUNO_STRING_VISIT(type, name) visit(std::string_view(#name), table.name);
    ZUNO_STRING_ENTRIES(ZUNO_STRING_VISIT)
#undef ZUNO_STRING_VISIT
}

// The table of a supported language code ("en", "ar", ...), or the English table for any other.
const Strings& stringTable(std::string_view code);

// The table in use and its language code: English ("en") until selectStrings is called.
const Strings& currentStrings();
const std::string& currentLanguage();

// Makes the table of `code` the one in use, English when the code is not supported, and
// returns the code now in use. Only the texts: applyLanguage (ui/language.h) also switches the
// window's direction and GTK's own texts.
const std::string& selectStrings(std::string_view code);

}  // namespace zuno
