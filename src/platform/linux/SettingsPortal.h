#pragma once
// One setting of the desktop's settings portal (org.freedesktop.portal.Settings), its value taken
// out of the variants the answer nests it in; none without D-Bus, a session bus or the setting.

#include <QString>
#include <QVariant>

#include <optional>

namespace varnok::platform::SettingsPortal {

std::optional<QVariant> read(const QString& space, const QString& key);

} // namespace varnok::platform::SettingsPortal
