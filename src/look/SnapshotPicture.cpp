/*
 * Saves the image to the path the environment names; a null environment, an unset or empty path
 * and a failed save all end in status 3.
 */
#include "look/SnapshotPicture.h"

#include "platform/Environment.h"

#include <QString>

#include <cstdio>

namespace varnok {

int writeSnapshotPicture(const QImage& image, const platform::Environment* env) {
    const auto path = env ? env->get("VARNOK_SNAPSHOT") : std::nullopt;
    if (path && !path->empty() && image.save(QString::fromStdString(*path), "PNG")) return 0;
    std::fprintf(stderr, "varnok: cannot write the snapshot to %s\n", path.value_or("").c_str());
    return 3;
}

} // namespace varnok
