#pragma once

// DownloadCancelButton: the round close button "Cancel download", its accessible name followed
// by ", " and the title when one is given. The owner gives the action (normally the cancel
// action, see ui/screens/download_actions.h). Main loop only.

#include <functional>
#include <string>

#include "ui/controls/round_button.h"

namespace zuno {

class DownloadCancelButton : public RoundButton {
public:
    explicit DownloadCancelButton(std::function<void()> action, const std::string& title = {});
};

}  // namespace zuno
