/*
 * Gives each permission its localized name, its purpose and the address of its settings page, and
 * passes questions and requests on to the platform's permission interface. No answer is stored
 * here. The Accessibility functions at the end do the same for that one permission, for callers
 * that have no item at hand.
 */
#include "keyboard/PermissionItem.h"

#include "base/L10n.h"
#include "keyboard/Accessibility.h"
#include "platform/Permissions.h"
#include "platform/Workspace.h"

namespace varnok {

std::string label(PermissionItem item) {
    switch (item) {
    case PermissionItem::accessibility: return L("アクセシビリティ");
    case PermissionItem::screenCapture: return L("画面収録");
    case PermissionItem::automation: return L("オートメーション");
    }
    // The switch has no default, so a compiler that checks enum switches can point out a new item;
    // this line only serves values outside the enum.
    return {};
}

std::string purpose(PermissionItem item) {
    switch (item) {
    case PermissionItem::accessibility:
        return L("キーの割り当て・fn を使うキー・ウインドウを動かす・開いたあとの操作・マクロのキーとメニュー");
    case PermissionItem::screenCapture: return L("マクロの「画像をクリック」（画面から画像を探す）");
    case PermissionItem::automation:
        return L("マクロの AppleScript を動かすとき。アプリごとに、最初に動かしたときに確認が出ます");
    }
    return {};
}

std::string settingsURL(PermissionItem item) {
    switch (item) {
    case PermissionItem::accessibility: return Accessibility::settingsURL;
    case PermissionItem::screenCapture:
        return "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";
    case PermissionItem::automation:
        return "x-apple.systempreferences:com.apple.preference.security?Privacy_Automation";
    }
    return {};
}

std::optional<bool> granted(PermissionItem item, const platform::Permissions& permissions) {
    switch (item) {
    case PermissionItem::accessibility: return permissions.granted(platform::Permission::accessibility);
    case PermissionItem::screenCapture: return permissions.granted(platform::Permission::screenRecording);
    // No answer is different from a refusal. Callers have to look at the value inside, since an
    // optional that holds false still tests as true.
    case PermissionItem::automation: return std::nullopt;
    }
    return std::nullopt;
}

bool ask(PermissionItem item, platform::Permissions& permissions) {
    switch (item) {
    case PermissionItem::accessibility:
        permissions.request(platform::Permission::accessibility);
        // This is the state right after the request; a permission given later shows only in a new
        // call to granted.
        return permissions.granted(platform::Permission::accessibility);
    case PermissionItem::screenCapture:
        permissions.request(platform::Permission::screenRecording);
        return permissions.granted(platform::Permission::screenRecording);
    case PermissionItem::automation: return false;
    }
    return false;
}

namespace Accessibility {

bool trusted(const platform::Permissions& permissions) {
    return permissions.granted(platform::Permission::accessibility);
}

void ask(platform::Permissions& permissions) { permissions.request(platform::Permission::accessibility); }

// Inside this namespace settingsURL is the Accessibility constant, which hides the function of the
// same name above.
void openSettings(platform::Workspace& workspace) { workspace.openURL(settingsURL); }

} // namespace Accessibility

} // namespace varnok
