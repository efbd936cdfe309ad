#pragma once

// The user-visible error texts in English, the one source of each: the data layer raises them
// (ProviderException, ValidationError and the other errors) and the English string table shows
// them. Header-only, so every layer can use it without linking more.

#include <string>
#include <string_view>

namespace zuno::errorText {

inline constexpr std::string_view saveLanguage = "Could not save the language. Check device storage.";
inline constexpr std::string_view completeUrl = "Enter a complete http:// or https:// server URL.";
inline constexpr std::string_view credentialsInUrl = "Enter credentials in the username and password fields.";
inline constexpr std::string_view enableHttp = "Enable HTTP compatibility for this provider, or use HTTPS.";
inline constexpr std::string_view chooseEpisode = "Choose an episode to play.";
inline constexpr std::string_view refreshCancelled = "Refresh cancelled.";
inline constexpr std::string_view syncOffline = "Could not reach the sync service. Check the connection.";
inline constexpr std::string_view syncTimeout = "The sync service did not respond in time.";
inline constexpr std::string_view tooManyCodes = "Too many codes requested. Wait a minute, then try again.";
inline constexpr std::string_view sendCode = "Could not send the code. Check the email address and try again.";
inline constexpr std::string_view wrongCode = "That code is wrong or has expired. Request a new one.";
inline constexpr std::string_view verifyCode = "Could not verify the code. Try again.";
inline constexpr std::string_view readSyncSettings = "Could not read the sync settings.";
inline constexpr std::string_view savePassphrase = "Could not save the sync passphrase.";
inline constexpr std::string_view keyChanged = "The sync passphrase was reset on another device. Enter the new passphrase.";
inline constexpr std::string_view syncSave = "The sync service could not save the changes. Will retry.";
inline constexpr std::string_view signedOut = "You were signed out of sync. Sign in again.";
inline constexpr std::string_view signInToSync = "Sign in to sync.";
inline constexpr std::string_view syncUnreachable = "Could not reach the sync service.";
inline constexpr std::string_view syncReply = "The sync service sent an unexpected reply.";
inline constexpr std::string_view tmdbConnect = "Could not connect to TMDB. Check this device's network connection.";
inline constexpr std::string_view tmdbSecureConnection =
    "TMDB secure connection failed. Check this device's date, time, and network certificates.";
inline constexpr std::string_view tmdbRateLimited = "TMDB request limit reached. Try again later.";
inline constexpr std::string_view tmdbUnavailable = "TMDB information is unavailable. Provider details are still shown.";
inline constexpr std::string_view incompleteCatalog = "The provider returned an incomplete catalog.";
inline constexpr std::string_view credentialsRejected = "The provider rejected your credentials.";
inline constexpr std::string_view crossServer = "Enter the provider's final API server URL to avoid a cross-server redirect.";
inline constexpr std::string_view connect = "Could not connect to the provider. Check the server URL and connection.";
inline constexpr std::string_view unsupportedResponse = "The provider returned an unsupported or incomplete response.";
inline constexpr std::string_view notXtream = "The server is not a supported Xtream provider.";
inline constexpr std::string_view notM3u = "The link did not return an M3U playlist.";
inline constexpr std::string_view m3uRejected = "The provider refused the M3U link. Check that it is complete and still valid.";
inline constexpr std::string_view m3uTooLarge = "The M3U playlist is too large for this device.";
inline constexpr std::string_view providerAnswerTooLarge = "The provider's answer is too large for this device.";
inline constexpr std::string_view connectionCut = "The provider closed the connection before its answer was complete. Try again.";
inline constexpr std::string_view m3uFileNotPlaylist = "The file is not an M3U playlist.";
inline constexpr std::string_view m3uFileUnreadable = "The M3U file could not be read. Check that it may be opened.";
inline constexpr std::string_view m3uNotAFile = "Choose an M3U file, not a folder or a device.";
inline constexpr std::string_view m3uStreamMissing = "This title is no longer in the M3U playlist. Refresh the playlist.";
inline constexpr std::string_view m3uFileMissing = "Choose the M3U file again to refresh this playlist.";
inline constexpr std::string_view m3uLink = "Enter the M3U link.";
inline constexpr std::string_view inactiveAccount = "The provider account is inactive or the credentials are incorrect.";
inline constexpr std::string_view noDetails = "Details are unavailable from the provider.";
inline constexpr std::string_view noEpisodes = "The provider returned no episode information.";
inline constexpr std::string_view profileNameInUse = "That profile name is already in use.";
inline constexpr std::string_view profileMissing = "This profile no longer exists.";
inline constexpr std::string_view usernamePassword = "Enter a username and password.";
inline constexpr std::string_view playlistRemoved = "This playlist has been removed.";
inline constexpr std::string_view username = "Enter a username.";
inline constexpr std::string_view playlistPassword = "Enter the password for this playlist.";
inline constexpr std::string_view localCatalog = "Could not update the local catalog. Check device storage.";
inline constexpr std::string_view unlockCredentials = "Credentials could not be unlocked. Edit this playlist and enter the password again.";
inline constexpr std::string_view playlistName = "Enter a playlist name of 1–80 characters.";
inline constexpr std::string_view secureConnection = "Could not establish a secure connection to the provider.";
inline constexpr std::string_view guideEntities = "Internal guide entities are unsupported.";
inline constexpr std::string_view guideFormat = "Unsupported guide format.";
inline constexpr std::string_view guideIncomplete = "The provider guide is incomplete.";
inline constexpr std::string_view guideRedirect = "The guide redirected to a different server. Enter the final provider server URL.";
inline constexpr std::string_view guideUnavailable = "The provider guide is unavailable.";
inline constexpr std::string_view guideFallback = "Guide unavailable. Cached programmes and live playback remain available.";
inline constexpr std::string_view email = "Enter a valid email address.";
inline constexpr std::string_view codeMissing = "Enter the code from the email.";
inline constexpr std::string_view requestCode = "Request a new code.";
inline constexpr std::string_view wrongPassphrase = "That passphrase is not correct.";
inline constexpr std::string_view syncFailed = "Sync failed. It will retry automatically.";
inline constexpr std::string_view profileName = "Enter a profile name.";
inline constexpr std::string_view profileNameLength = "Use 30 characters or fewer.";
inline constexpr std::string_view controlCharacters = "Use a name without control characters.";
inline constexpr std::string_view avatar = "Choose a valid avatar.";
inline constexpr std::string_view readProfiles = "Could not read local profiles. Restart the app to retry.";
inline constexpr std::string_view readActivePlaylist = "Could not read the active playlist. Please select it again.";
inline constexpr std::string_view refreshPlaylists = "Could not refresh playlists. Try a manual refresh.";
inline constexpr std::string_view saveChanges = "Could not save your changes. Please try again.";
inline constexpr std::string_view channelGone = "This channel is no longer in the playlist.";
inline constexpr std::string_view details = "Details could not be loaded. Cached content is still available.";
inline constexpr std::string_view refreshPlaylist = "Could not refresh the playlist.";
inline constexpr std::string_view clearCatalog = "Could not clear the saved catalog.";
inline constexpr std::string_view saveSort = "Could not save the sort order. Check device storage.";
inline constexpr std::string_view savePlayback = "Could not save playback settings. Check device storage.";
inline constexpr std::string_view saveProgress = "Could not save playback progress. Check device storage.";
inline constexpr std::string_view queueDownload = "Could not queue the download. Check device storage.";
inline constexpr std::string_view downloadGone = "This download is no longer on this device.";
inline constexpr std::string_view titleGone = "The provider no longer offers this title.";
inline constexpr std::string_view saveFile = "Could not save the file. Check device storage.";
inline constexpr std::string_view providerBusy = "The provider is busy. Retrying shortly.";
inline constexpr std::string_view errorPage = "The provider returned an error page instead of the video.";
inline constexpr std::string_view connectionLost = "Connection lost. Resuming when possible.";
inline constexpr std::string_view downloadStopped = "The download stopped unexpectedly. Try again.";
// Notices of the string table (not err... entries) that sync raises where the service refuses a
// pairing step or the build has no sync service.
inline constexpr std::string_view syncUnavailable = "Sync is not available in this build.";
inline constexpr std::string_view pairExpired = "This code has expired";
inline constexpr std::string_view pairPhoneUnavailable = "Signing in with a phone is not available right now.";

inline std::string downloadRefused(int status) {
    return "The provider refused the download (HTTP " + std::to_string(status) +
           "). Another device may be using the connection.";
}

inline std::string passphraseLength(int minimum) {
    return "Use at least " + std::to_string(minimum) + " characters.";
}

inline std::string providerHttp(int status) { return "The provider returned HTTP " + std::to_string(status) + "."; }

inline std::string requestLimit(int status, long long seconds) {
    return "Provider request limit reached (HTTP " + std::to_string(status) + "). Sync stopped; try again in " +
           std::to_string(seconds) + " seconds.";
}

inline std::string requestsPaused(long long seconds) {
    return "Provider requests are paused. Try again in " + std::to_string(seconds) + " seconds.";
}

}  // namespace zuno::errorText
