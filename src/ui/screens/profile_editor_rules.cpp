/*
 * Changes one half of an avatar code by taking it apart and rebuilding it through ProfileRules, so
 * a new face keeps the colour and vice versa.
 */
#include "ui/screens/profile_editor_rules.h"

#include "data/storage/profile_rules.h"

namespace zuno {

bool ProfileEditorRules::startsWithRobots(int avatar) { return ProfileRules::avatarFace(avatar) < robotFaces; }

int ProfileEditorRules::chooseFace(int avatar, int face) {
    return ProfileRules::avatarCode(face, ProfileRules::avatarColor(avatar));
}

int ProfileEditorRules::chooseColour(int avatar, int colour) {
    return ProfileRules::avatarCode(ProfileRules::avatarFace(avatar), colour);
}

}  // namespace zuno
