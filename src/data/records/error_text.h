/*
 * Pairs string-table keys with English sentences as compile-time constants, and builds the
 * sentences that contain numbers or names with small functions. Code that wants English takes a
 * constant as a string_view; code that translates must keep the ErrorText, or its key, because the
 * conversion drops the key. A sentence with arguments has a separate key constant and a function
 * for its English, and the two have to stay in step with the table entry. Everything is inline, so
 * many source files can include the header and still share one definition.
 */
#pragma once

// The user-visible error texts in English, the one source of each, with the key of the
// string-table entry that says it in every language: the data layer raises them
// (ProviderException, ValidationError and the other errors carry the key) and the English
// string table shows them. Header-only, so every layer can use it without linking more.

#include <string>
#include <string_view>

namespace zuno {

// One user-visible text: its string-table key and its English text. Reads as the text.
struct ErrorText {
    // Has to equal the name of the table entry letter for letter; renaming it on one side alone
    // cuts the text off from its translations.
    std::string_view key;
    // Both members are views that own nothing. The constants below point at string literals, which
    // live as long as the program; an ErrorText made from a temporary string would dangle.
    std::string_view text;

    // Implicit, so a constant can be passed wherever a string_view is expected. What arrives there
    // is the English sentence without its key.
    constexpr operator std::string_view() const noexcept { return text; }  // NOLINT: the text it is
    // Looks at the English text and ignores the key, so a plain string with the same sentence is
    // equal, and rewording a constant changes which strings match it.
    friend constexpr bool operator==(ErrorText a, std::string_view b) noexcept { return a.text == b; }
};

}  // namespace zuno

namespace zuno::errorText {

inline constexpr ErrorText saveLanguage{"errSaveLanguage", "Could not save the language. Check device storage."};
// This and the next two texts mirror the three refusals of XtreamUrls::normalize: an incomplete
// address, a login inside it, and plain HTTP that was not allowed.
inline constexpr ErrorText completeUrl{"errCompleteUrl", "Enter a complete http:// or https:// server URL."};
inline constexpr ErrorText credentialsInUrl{"errCredentialsInUrl", "Enter credentials in the username and password fields."};
inline constexpr ErrorText enableHttp{"errEnableHttp", "Enable HTTP compatibility for this provider, or use HTTPS."};
// A series has no stream address of its own, so playback needs one of its episodes.
inline constexpr ErrorText chooseEpisode{"errChooseEpisode", "Choose an episode to play."};
inline constexpr ErrorText refreshCancelled{"errRefreshCancelled", "Refresh cancelled."};
// Close to syncUnreachable below but with advice to check the connection; the keys differ, so each
// is translated on its own.
inline constexpr ErrorText syncOffline{"errSyncOffline", "Could not reach the sync service. Check the connection."};
inline constexpr ErrorText syncTimeout{"errSyncTimeout", "The sync service did not respond in time."};
inline constexpr ErrorText tooManyCodes{"errTooManyCodes", "Too many codes requested. Wait a minute, then try again."};
inline constexpr ErrorText sendCode{"errSendCode", "Could not send the code. Check the email address and try again."};
// Sends the user back for a new code, while verifyCode suggests trying again without calling the
// code wrong.
inline constexpr ErrorText wrongCode{"errWrongCode", "That code is wrong or has expired. Request a new one."};
inline constexpr ErrorText verifyCode{"errVerifyCode", "Could not verify the code. Try again."};
inline constexpr ErrorText readSyncSettings{"errReadSyncSettings", "Could not read the sync settings."};
inline constexpr ErrorText savePassphrase{"errSavePassphrase", "Could not save the sync passphrase."};
inline constexpr ErrorText keyChanged{"errKeyChanged", "The sync passphrase was reset on another device. Enter the new passphrase."};
// Promises a retry, so it suits only a failure after which the changes are sent again without the
// user's help.
inline constexpr ErrorText syncSave{"errSyncSave", "The sync service could not save the changes. Will retry."};
inline constexpr ErrorText signedOut{"errSignedOut", "You were signed out of sync. Sign in again."};
inline constexpr ErrorText signInToSync{"errSignInToSync", "Sign in to sync."};
inline constexpr ErrorText syncUnreachable{"errSyncUnreachable", "Could not reach the sync service."};
inline constexpr ErrorText syncReply{"errSyncReply", "The sync service sent an unexpected reply."};
inline constexpr ErrorText tmdbConnect{"errTmdbConnect", "Could not connect to TMDB. Check this device's network connection."};
// Mentions date and time because certificates have a validity period: a wrong device clock can
// make a good one look expired or not yet valid.
inline constexpr ErrorText tmdbSecureConnection{"errTmdbSecureConnection", "TMDB secure connection failed. Check this device's date, time, and network certificates."};
inline constexpr ErrorText tmdbRateLimited{"errTmdbRateLimited", "TMDB request limit reached. Try again later."};
// True only where the provider's own details stay on screen when TMDB fails.
inline constexpr ErrorText tmdbUnavailable{"errTmdbUnavailable", "TMDB information is unavailable. Provider details are still shown."};
inline constexpr ErrorText incompleteCatalog{"errIncompleteCatalog", "The provider returned an incomplete catalog."};
inline constexpr ErrorText credentialsRejected{"errCredentialsRejected", "The provider rejected your credentials."};
// The guide has its own text for the same situation, guideRedirect; a change of advice usually
// concerns both.
inline constexpr ErrorText crossServer{"errCrossServer", "Enter the provider's final API server URL to avoid a cross-server redirect."};
inline constexpr ErrorText connect{"errConnect", "Could not connect to the provider. Check the server URL and connection."};
// The Xtream decoder's header copies this constant as unsupportedResponseText, so rewording it
// here changes that one too.
inline constexpr ErrorText unsupportedResponse{"errUnsupportedResponse", "The provider returned an unsupported or incomplete response."};
inline constexpr ErrorText notXtream{"errNotXtream", "The server is not a supported Xtream provider."};
inline constexpr ErrorText notM3u{"errNotM3u", "The link did not return an M3U playlist."};
inline constexpr ErrorText m3uRejected{"errM3uRejected", "The provider refused the M3U link. Check that it is complete and still valid."};
inline constexpr ErrorText m3uTooLarge{"errM3uTooLarge", "The M3U playlist is too large for this device."};
// The key is shorter than the constant's name, so search the string table for the key, not for the
// C++ name.
inline constexpr ErrorText providerAnswerTooLarge{"errProviderTooLarge", "The provider's answer is too large for this device."};
inline constexpr ErrorText connectionCut{"errConnectionCut", "The provider closed the connection before its answer was complete. Try again."};
inline constexpr ErrorText m3uFileNotPlaylist{"errM3uFileNotPlaylist", "The file is not an M3U playlist."};
inline constexpr ErrorText m3uFileUnreadable{"errM3uFileUnreadable", "The M3U file could not be read. Check that it may be opened."};
inline constexpr ErrorText m3uNotAFile{"errM3uNotAFile", "Choose an M3U file, not a folder or a device."};
inline constexpr ErrorText m3uStreamMissing{"errM3uStreamMissing", "This title is no longer in the M3U playlist. Refresh the playlist."};
// Concerns playlists read from a local file, stored as "m3u-file"; one stored as "m3u-url" has a
// link to fetch again.
inline constexpr ErrorText m3uFileMissing{"errM3uFileMissing", "Choose the M3U file again to refresh this playlist."};
inline constexpr ErrorText m3uLink{"errM3uLink", "Enter the M3U link."};
// Names both causes in one sentence, so the user is not told which of the two applies.
inline constexpr ErrorText inactiveAccount{"errInactiveAccount", "The provider account is inactive or the credentials are incorrect."};
inline constexpr ErrorText noDetails{"errNoDetails", "Details are unavailable from the provider."};
inline constexpr ErrorText noEpisodes{"errNoEpisodes", "The provider returned no episode information."};
inline constexpr ErrorText profileNameInUse{"errProfileNameInUse", "That profile name is already in use."};
inline constexpr ErrorText profileMissing{"errProfileMissing", "This profile no longer exists."};
inline constexpr ErrorText usernamePassword{"errUsernamePassword", "Enter a username and password."};
inline constexpr ErrorText playlistRemoved{"errPlaylistRemoved", "This playlist has been removed."};
inline constexpr ErrorText username{"errUsername", "Enter a username."};
inline constexpr ErrorText playlistPassword{"errPlaylistPassword", "Enter the password for this playlist."};
inline constexpr ErrorText localCatalog{"errLocalCatalog", "Could not update the local catalog. Check device storage."};
inline constexpr ErrorText unlockCredentials{"errUnlockCredentials", "Credentials could not be unlocked. Edit this playlist and enter the password again."};
// The limits 1 and 80 are fixed in the sentence and must be changed together with the check that
// enforces them. The dash is not ASCII, so the file has to stay UTF-8.
inline constexpr ErrorText playlistName{"errPlaylistName", "Enter a playlist name of 1–80 characters."};
inline constexpr ErrorText secureConnection{"errSecureConnection", "Could not establish a secure connection to the provider."};
inline constexpr ErrorText guideEntities{"errGuideEntities", "Internal guide entities are unsupported."};
inline constexpr ErrorText guideFormat{"errGuideFormat", "Unsupported guide format."};
inline constexpr ErrorText guideIncomplete{"errGuideIncomplete", "The provider guide is incomplete."};
inline constexpr ErrorText guideRedirect{"errGuideRedirect", "The guide redirected to a different server. Enter the final provider server URL."};
inline constexpr ErrorText guideUnavailable{"errGuideUnavailable", "The provider guide is unavailable."};
inline constexpr ErrorText guideFallback{"errGuideFallback", "Guide unavailable. Cached programmes and live playback remain available."};
inline constexpr ErrorText email{"errEmail", "Enter a valid email address."};
inline constexpr ErrorText codeMissing{"errCodeMissing", "Enter the code from the email."};
inline constexpr ErrorText requestCode{"errRequestCode", "Request a new code."};
inline constexpr ErrorText wrongPassphrase{"errWrongPassphrase", "That passphrase is not correct."};
inline constexpr ErrorText syncFailed{"errSyncFailed", "Sync failed. It will retry automatically."};
inline constexpr ErrorText profileName{"errProfileName", "Enter a profile name."};
// The limit is written into the text here, unlike passphraseLength, which receives its number as
// an argument.
inline constexpr ErrorText profileNameLength{"errProfileNameLength", "Use 30 characters or fewer."};
// hasControlCharacters in catalog.cpp defines the term: code units 0–31, which include tab and
// line breaks, and 127–159.
inline constexpr ErrorText controlCharacters{"errControlCharacters", "Use a name without control characters."};
inline constexpr ErrorText avatar{"errAvatar", "Choose a valid avatar."};
inline constexpr ErrorText readProfiles{"errReadProfiles", "Could not read local profiles. Restart the app to retry."};
inline constexpr ErrorText readActivePlaylist{"errReadActivePlaylist", "Could not read the active playlist. Please select it again."};
inline constexpr ErrorText refreshPlaylists{"errRefreshPlaylists", "Could not refresh playlists. Try a manual refresh."};
inline constexpr ErrorText saveChanges{"errSaveChanges", "Could not save your changes. Please try again."};
inline constexpr ErrorText channelGone{"errChannelGone", "This channel is no longer in the playlist."};
// Says that cached content remains, so it fits a failed load that leaves the stored rows in place.
inline constexpr ErrorText details{"errDetails", "Details could not be loaded. Cached content is still available."};
inline constexpr ErrorText refreshPlaylist{"errRefreshPlaylist", "Could not refresh the playlist."};
inline constexpr ErrorText clearCatalog{"errClearCatalog", "Could not clear the saved catalog."};
inline constexpr ErrorText saveSort{"errSaveSort", "Could not save the sort order. Check device storage."};
inline constexpr ErrorText savePlayback{"errSavePlayback", "Could not save playback settings. Check device storage."};
inline constexpr ErrorText saveProgress{"errSaveProgress", "Could not save playback progress. Check device storage."};
inline constexpr ErrorText queueDownload{"errQueueDownload", "Could not queue the download. Check device storage."};
inline constexpr ErrorText downloadGone{"errDownloadGone", "This download is no longer on this device."};
inline constexpr ErrorText titleGone{"errTitleGone", "The provider no longer offers this title."};
inline constexpr ErrorText saveFile{"errSaveFile", "Could not save the file. Check device storage."};
// Announces another attempt, as connectionLost does; a download that has given up needs a text
// such as downloadStopped.
inline constexpr ErrorText providerBusy{"errProviderBusy", "The provider is busy. Retrying shortly."};
inline constexpr ErrorText errorPage{"errErrorPage", "The provider returned an error page instead of the video."};
inline constexpr ErrorText connectionLost{"errConnectionLost", "Connection lost. Resuming when possible."};
inline constexpr ErrorText downloadStopped{"errDownloadStopped", "The download stopped unexpectedly. Try again."};
// Notices of the string table (not err... entries) that sync raises where the service refuses a
// pairing step or the build has no sync service.
inline constexpr ErrorText syncUnavailable{"syncUnavailable", "Sync is not available in this build."};
// The key belongs to a title entry, which is why this sentence has no full stop.
inline constexpr ErrorText pairExpired{"pairExpiredTitle", "This code has expired"};
inline constexpr ErrorText pairPhoneUnavailable{"pairPhoneUnavailable", "Signing in with a phone is not available right now."};

// The keys of the texts made with numbers, in the order of their numbers' arguments.
inline constexpr std::string_view downloadRefusedKey = "errDownloadRefused";
// Takes one argument, the minimum length, as passphraseLength does.
inline constexpr std::string_view passphraseLengthKey = "errPassphraseLength";
inline constexpr std::string_view providerHttpKey = "errProviderHttp";
// Takes two arguments, the HTTP status first and the seconds second; swapping them would give a
// readable but false message in the translations.
inline constexpr std::string_view requestLimitKey = "errRequestLimit";
inline constexpr std::string_view requestsPausedKey = "errRequestsPaused";
// An import that stored some libraries and not others; see librariesFailedMessage.
inline constexpr std::string_view librariesFailedKey = "errLibrariesFailed";

// The status is put in as a plain number: 403 gives "The provider refused the download (HTTP
// 403)." and then the hint about another device.
inline std::string downloadRefused(int status) {
    return "The provider refused the download (HTTP " + std::to_string(status) +
           "). Another device may be using the connection.";
}

// The caller supplies the minimum, so the message can follow the rule it reports: 12 gives "Use at
// least 12 characters."
inline std::string passphraseLength(int minimum) {
    return "Use at least " + std::to_string(minimum) + " characters.";
}

inline std::string providerHttp(int status) { return "The provider returned HTTP " + std::to_string(status) + "."; }

// Both numbers are printed as passed, so the wait must already be in seconds: 429 and 60 give
// "(HTTP 429)" and "try again in 60 seconds".
inline std::string requestLimit(int status, long long seconds) {
    return "Provider request limit reached (HTTP " + std::to_string(status) + "). Sync stopped; try again in " +
           std::to_string(seconds) + " seconds.";
}

// `libraries`: their English names joined with ", "; `message`: the last library's failure.
inline constexpr std::string_view librariesFailedBetween = " refresh failed. ";
// The separator brings its own spaces and full stop, so `message` should be a whole sentence: "A,
// B" with "The provider returned HTTP 500." gives "A, B refresh failed. The provider returned HTTP
// 500."
inline std::string librariesFailed(std::string_view libraries, std::string_view message) {
    return std::string(libraries).append(librariesFailedBetween).append(message);
}

// Carries no status, unlike requestLimit: it reports a pause already in force, not an answer just
// received.
inline std::string requestsPaused(long long seconds) {
    return "Provider requests are paused. Try again in " + std::to_string(seconds) + " seconds.";
}

}  // namespace zuno::errorText
