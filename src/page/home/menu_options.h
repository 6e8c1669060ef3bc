#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace trevalo {

struct User;

// One entry of the shell's menu; rebuilt with the menu, never edited.
struct MenuOption {
    QString title;
    QString iconAsset; // resource path of the picture
    bool isPng = false;
    bool isSvg = false;
    QString route;
    std::optional<QString> subtitle;

    bool hasSubtitle() const { return subtitle && !subtitle->isEmpty(); }
};

// Whether the user has asked for (or has) a coach.
bool hasCoachName(const User &user);

// The eleven entries for the signed-in user, with titles in the current
// language and counts as the process holds them now.
std::vector<MenuOption> buildMenuOptions();

// Which page an entry with the route "/members" stands for.
enum class MembersEntry { Customers, CoachProfile, CoachSelection, Members };
MembersEntry membersEntryKind(const MenuOption &option);

} // namespace trevalo
