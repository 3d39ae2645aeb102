/*
 * Gives each settings tab its translated label and the name of its icon. Neither switch has a
 * default, so a compiler that checks enum switches can point out a new tab that lacks either.
 */
#include "app/views/settings/SettingsTab.h"

#include "base/L10n.h"

namespace varnok {

std::string label(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general: return L("一般");
    case SettingsTab::features: return L("機能");
    case SettingsTab::keys: return L("キー");
    case SettingsTab::sync: return L("同期と控え");
    case SettingsTab::permissions: return L("許可");
    case SettingsTab::advanced: return L("詳細");
    }
    return id(tab);
}

std::string_view icon(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general: return "settings";
    case SettingsTab::features: return "toggle_on";
    case SettingsTab::keys: return "keyboard";
    case SettingsTab::sync: return "sync";
    case SettingsTab::permissions: return "verified_user";
    case SettingsTab::advanced: return "tune";
    }
    // Empty for a value outside the six cases.
    return {};
}

} // namespace varnok
