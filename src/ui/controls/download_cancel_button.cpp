/*
 * Joins the cancel text and the title into one name and passes it, with the owner's action, to a
 * 44-pixel round button with a 20-pixel icon.
 */
#include "ui/controls/download_cancel_button.h"

#include "ui/strings/strings.h"

namespace zuno {
namespace {

std::string cancelName(const std::string& title) {
    const std::string& label = currentStrings().downloadCancel;
    return title.empty() ? label : label + ", " + title;
}

}  // namespace

DownloadCancelButton::DownloadCancelButton(std::function<void()> action, const std::string& title)
    : RoundButton(IconName::close, cancelName(title), std::move(action), Options{.size = 44, .iconSize = 20}) {}

}  // namespace zuno
