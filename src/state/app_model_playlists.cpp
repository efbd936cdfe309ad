// AppModel: the playlist screens, the import screen and the stale refresh (forwarded to
// PlaylistsFeature).

#include "state/app_model.h"

#include "state/features/playlists_feature.h"

namespace zuno {

// Passes the playlist form, import and refresh actions to one PlaylistsFeature. The form's text
// travels as a whole PlaylistInput each time, both for the draft and for the final addPlaylist or
// savePlaylist, so the submitting call carries its own values.
void AppModel::addPlaylistScreen() { playlists_->addPlaylistScreen(); }
void AppModel::updatePlaylistDraft(PlaylistInput input) { playlists_->updatePlaylistDraft(std::move(input)); }
void AppModel::addPlaylist(PlaylistInput input) { playlists_->addPlaylist(std::move(input)); }
void AppModel::editPlaylistScreen(const Playlist& playlist) { playlists_->editPlaylistScreen(playlist); }
void AppModel::savePlaylist(PlaylistInput input) { playlists_->savePlaylist(std::move(input)); }
// Taking the id by value keeps it usable even when it was read from the very playlist that is
// being deleted.
void AppModel::deletePlaylist(std::string id) { playlists_->deletePlaylist(std::move(id)); }
void AppModel::selectPlaylist(const Playlist& playlist) { playlists_->selectPlaylist(playlist); }
void AppModel::refreshPlaylist(std::string id) { playlists_->refreshPlaylist(std::move(id)); }
void AppModel::clearAndRefreshPlaylist(std::string id) { playlists_->clearAndRefreshPlaylist(std::move(id)); }
void AppModel::cancelPlaylistRefresh(const std::string& id) { playlists_->cancelPlaylistRefresh(id); }
// A bare retryImport() arrives with clear false; clearing has to be asked for explicitly.
void AppModel::retryImport(bool clear) { playlists_->retryImport(clear); }
void AppModel::cancelImport() { playlists_->cancelImport(); }
void AppModel::refreshStale() { playlists_->refreshStale(); }

}  // namespace zuno
