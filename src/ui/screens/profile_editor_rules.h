#pragma once

// The profile editor's rules: which face set it opens with, and the avatar code after a face or a
// background colour is chosen (the other half of the current avatar kept). GTK-free.

namespace zuno {

class ProfileEditorRules {
public:
    static constexpr int robotFaces = 6;   // faces 0–5
    static constexpr int animalFaces = 10; // faces 6–15
    static constexpr int colours = 8;

    // The robots are shown first when the avatar's face is one of them.
    static bool startsWithRobots(int avatar);
    static int chooseFace(int avatar, int face);
    static int chooseColour(int avatar, int colour);
};

}  // namespace zuno
